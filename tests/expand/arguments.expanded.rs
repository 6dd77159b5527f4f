struct Server ;
impl Server {
  pub fn handle (& self , id : u64 , password : & str , (peer , state) : (String , u8) , extra : Vec < u8 >) -> Result < u8 , String > {
    let __quillow_attr_span ;
    let __quillow_attr_guard ;
    # [allow (clippy :: used_underscore_binding)] if :: quillow :: level_enabled ! (:: quillow :: Level :: DEBUG) || :: quillow :: if_log_enabled ! (:: quillow :: Level :: DEBUG , {
      true
    } else {
      false
    }) {
      __quillow_attr_span = :: quillow :: span ! (target : "net" , parent : :: quillow :: __private :: parent_id (& (None)) , :: quillow :: Level :: DEBUG , "handle" , self = :: quillow :: __private :: debug_param (& & self) , id = id , user . id = id , % peer , state = ? self . state () , extra = :: quillow :: field :: Empty) ;
      for cause in :: core :: iter :: IntoIterator :: into_iter ([& cause]) {
        __quillow_attr_span . follows_from (cause) ;
      } __quillow_attr_guard = __quillow_attr_span . enter () ;
    } match :: quillow :: __private :: call_once (move || {
      let _ = (& self , & id , & password , & peer , & state , & extra ,) ;
      if false {
        return :: quillow :: __private :: fake_return ::< Result < u8 , String > > () ;
      } # [cfg (all ())] {
        Ok (state)
      }
    }) {
      :: core :: result :: Result :: Ok (x) => {
        :: quillow :: event ! (target : "net" , :: quillow :: Level :: TRACE , return = :: quillow :: field :: display (& x)) ;
        :: core :: result :: Result :: Ok (x)
      } , :: core :: result :: Result :: Err (e) => {
        :: quillow :: event ! (target : "net" , :: quillow :: Level :: ERROR , error = :: quillow :: field :: debug (& e)) ;
        :: core :: result :: Result :: Err (e)
      }
    }
  }
} pub fn numbers < 'a , T > (items : & 'a [T]) -> impl Iterator < Item = & 'a T > + 'a {
  {
    let __quillow_attr_span ;
    let __quillow_attr_guard ;
    # [allow (clippy :: used_underscore_binding)] if :: quillow :: level_enabled ! (:: quillow :: Level :: INFO) || :: quillow :: if_log_enabled ! (:: quillow :: Level :: INFO , {
      true
    } else {
      false
    }) {
      __quillow_attr_span = :: quillow :: span ! (target : :: core :: module_path ! () , :: quillow :: Level :: INFO , "numbers" ,) ;
      __quillow_attr_guard = __quillow_attr_span . enter () ;
    } {
      if false {
        return :: quillow :: __private :: fake_return ::< _ > () ;
      } # [cfg (all ())] {
        items . iter ()
      }
    }
  }
} # [doc = " Says hello."] pub (crate) unsafe extern "C" fn r#type () {
  #! [allow (unused)] {
    # [warn (deprecated)] {
      # [deprecated (since = "not actually deprecated" , note = "found unrecognized input, expected one of: `name`, string literal, `target`, `parent`, `follows_from`, `level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`")] const QUILLOW_INSTRUMENT_WARNING : () = () ;
      let _ = QUILLOW_INSTRUMENT_WARNING ;
    } # [warn (deprecated)] {
      # [deprecated (since = "not actually deprecated" , note = "found unrecognized input, expected one of: `name`, string literal, `target`, `parent`, `follows_from`, `level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`")] const QUILLOW_INSTRUMENT_WARNING : () = () ;
      let _ = QUILLOW_INSTRUMENT_WARNING ;
    } # [warn (deprecated)] {
      # [deprecated (since = "not actually deprecated" , note = "found unrecognized input, expected one of: `name`, string literal, `target`, `parent`, `follows_from`, `level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`")] const QUILLOW_INSTRUMENT_WARNING : () = () ;
      let _ = QUILLOW_INSTRUMENT_WARNING ;
    }
  } {
    let __quillow_attr_span ;
    let __quillow_attr_guard ;
    # [allow (clippy :: used_underscore_binding)] if :: quillow :: level_enabled ! (:: quillow :: Level :: INFO) || :: quillow :: if_log_enabled ! (:: quillow :: Level :: INFO , {
      true
    } else {
      false
    }) {
      __quillow_attr_span = :: quillow :: span ! (target : :: core :: module_path ! () , :: quillow :: Level :: INFO , "r#type" ,) ;
      __quillow_attr_guard = __quillow_attr_span . enter () ;
    } {
      if false {
        return :: quillow :: __private :: fake_return ::< _ > () ;
      } # [cfg (all ())] {
        let x = 1 ;
      }
    }
  }
}
