fn f (x : u8) -> u8 {
  {
    let __quillow_attr_span ;
    let __quillow_attr_guard ;
    # [allow (clippy :: used_underscore_binding)] if :: quillow :: level_enabled ! (:: quillow :: Level :: INFO) || :: quillow :: if_log_enabled ! (:: quillow :: Level :: INFO , {
      true
    } else {
      false
    }) {
      __quillow_attr_span = :: quillow :: span ! (target : :: core :: module_path ! () , :: quillow :: Level :: INFO , "f" , x = x ,) ;
      __quillow_attr_guard = __quillow_attr_span . enter () ;
    } {
      if false {
        return :: quillow :: __private :: fake_return ::< _ > () ;
      } # [cfg (all ())] {
        x
      }
    }
  }
}
