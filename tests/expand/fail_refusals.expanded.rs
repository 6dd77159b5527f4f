compile_error ! ("the `#[instrument]` attribute may not be used with `const fn`s") ;
fn skipper (present : u8) {
  {
    let __quillow_attr_span ;
    let __quillow_attr_guard ;
    # [allow (clippy :: used_underscore_binding)] if :: quillow :: level_enabled ! (:: quillow :: Level :: INFO) || :: quillow :: if_log_enabled ! (:: quillow :: Level :: INFO , {
      true
    } else {
      false
    }) {
      __quillow_attr_span = compile_error ! ("attempting to skip non-existent parameter") ;
      __quillow_attr_guard = __quillow_attr_span . enter () ;
    } {
      if false {
        return :: quillow :: __private :: fake_return ::< _ > () ;
      } # [cfg (all ())] {}
    }
  }
} :: core :: compile_error ! {
  "unexpected end of input, unknown verbosity level, expected one of \"trace\", \"debug\", \"info\", \"warn\", or \"error\", or a number 1-5"
} compile_error ! {
  "expected `fn`"
}
