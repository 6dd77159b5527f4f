async fn g () {
  # [allow (clippy :: used_underscore_binding)] let __quillow_attr_span = :: quillow :: span ! (target : :: core :: module_path ! () , :: quillow :: Level :: INFO , "g" ,) ;
  let __quillow_instrument_future = async move {
    if false {
      return :: quillow :: __private :: fake_return ::< () > () ;
    } # [cfg (all ())] {}
  } ;
  :: quillow :: Instrument :: instrument (__quillow_instrument_future , __quillow_attr_span) . await
}
