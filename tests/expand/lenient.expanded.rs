fn broken (a : i32) -> i32 {
  {
    let __quillow_attr_span ;
    let __quillow_attr_guard ;
    # [allow (clippy :: used_underscore_binding)] if :: quillow :: level_enabled ! (:: quillow :: Level :: DEBUG) || :: quillow :: if_log_enabled ! (:: quillow :: Level :: DEBUG , {
      true
    } else {
      false
    }) {
      __quillow_attr_span = :: quillow :: span ! (target : :: core :: module_path ! () , :: quillow :: Level :: DEBUG , "broken" , a = a ,) ;
      __quillow_attr_guard = __quillow_attr_span . enter () ;
    } {
      if false {
        return :: quillow :: __private :: fake_return ::< _ > () ;
      } # [cfg (all ())] {
        #! [allow (unused)] let = a ;
      }
    }
  }
} const fn also_broken () {
  {
    let __quillow_attr_span ;
    let __quillow_attr_guard ;
    # [allow (clippy :: used_underscore_binding)] if :: quillow :: level_enabled ! (:: quillow :: Level :: INFO) || :: quillow :: if_log_enabled ! (:: quillow :: Level :: INFO , {
      true
    } else {
      false
    }) {
      __quillow_attr_span = :: quillow :: span ! (target : :: core :: module_path ! () , :: quillow :: Level :: INFO , "also_broken" ,) ;
      __quillow_attr_guard = __quillow_attr_span . enter () ;
    } {
      if false {
        return :: quillow :: __private :: fake_return ::< _ > () ;
      } # [cfg (all ())] {
        let = ;
      }
    }
  }
}
