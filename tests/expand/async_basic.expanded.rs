async fn g () {
  {} # [allow (clippy :: used_underscore_binding)] let __quillow_attr_span = :: quillow :: span ! (target : :: core :: module_path ! () , :: quillow :: Level :: INFO , "g" ,) ;
  let __quillow_instrument_future = async move {
    # [allow (unknown_lints , unreachable_code , clippy :: diverging_sub_expression , clippy :: empty_loop , clippy :: let_unit_value , clippy :: let_with_type_underscore , clippy :: needless_return , clippy :: unreachable)] if false {
      let __quillow_attr_fake_return : () = loop {} ;
      return __quillow_attr_fake_return ;
    } # [allow (unknown_lints)] {}
  } ;
  if ! __quillow_attr_span . is_disabled () {
    :: quillow :: Instrument :: instrument (__quillow_instrument_future , __quillow_attr_span) . await
  } else {
    __quillow_instrument_future . await
  }
}
