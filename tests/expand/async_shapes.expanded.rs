use std :: future :: Future ;
use std :: pin :: Pin ;
fn tail_block (x : u8) -> impl Future < Output = u8 > {
  async move {
    # [allow (clippy :: used_underscore_binding)] let __quillow_attr_span = :: quillow :: span ! (target : :: core :: module_path ! () , :: quillow :: Level :: INFO , "tail_block" , x = x ,) ;
    let __quillow_instrument_future = async move {
      x
    } ;
    :: quillow :: Instrument :: instrument (__quillow_instrument_future , __quillow_attr_span) . await
  }
} fn tail_block_borrowing_nothing () -> impl Future < Output = u8 > {
  async move {
    # [allow (clippy :: used_underscore_binding)] let __quillow_attr_span = :: quillow :: span ! (target : :: core :: module_path ! () , :: quillow :: Level :: INFO , "tail_block_borrowing_nothing" ,) ;
    let __quillow_instrument_future = async move {
      let x = async move {
        1
      } . await ;
      :: quillow :: event ! (target : :: core :: module_path ! () , :: quillow :: Level :: INFO , return = :: quillow :: field :: debug (& x)) ;
      x
    } ;
    :: quillow :: Instrument :: instrument (__quillow_instrument_future , __quillow_attr_span) . await
  }
} fn boxed (x : u8) -> Pin < Box < dyn Future < Output = u8 >>> {
  Box :: pin (async move {
    # [allow (clippy :: used_underscore_binding)] let __quillow_attr_span = :: quillow :: span ! (target : :: core :: module_path ! () , :: quillow :: Level :: INFO , "boxed" , x = x ,) ;
    let __quillow_instrument_future = async move {
      x
    } ;
    :: quillow :: Instrument :: instrument (__quillow_instrument_future , __quillow_attr_span) . await
  })
} fn boxed_std () -> Pin < Box < dyn Future < Output = () >>> {
  std :: boxed :: Box :: pin (async move {
    # [allow (clippy :: used_underscore_binding)] let __quillow_attr_span = :: quillow :: span ! (target : :: core :: module_path ! () , :: quillow :: Level :: INFO , "boxed_std" ,) ;
    let __quillow_instrument_future = async move {} ;
    :: quillow :: Instrument :: instrument (__quillow_instrument_future , __quillow_attr_span) . await
  })
} fn boxed_global () -> Pin < Box < dyn Future < Output = () >>> {
  :: std :: boxed :: Box :: pin (async move {
    # [allow (clippy :: used_underscore_binding)] let __quillow_attr_span = :: quillow :: span ! (target : :: core :: module_path ! () , :: quillow :: Level :: INFO , "boxed_global" ,) ;
    let __quillow_instrument_future = async move {} ;
    :: quillow :: Instrument :: instrument (__quillow_instrument_future , __quillow_attr_span) . await
  })
} fn boxed_turbofish () -> Pin < Box < dyn Future < Output = () >>> {
  Box ::< _ >:: pin (async move {
    # [allow (clippy :: used_underscore_binding)] let __quillow_attr_span = :: quillow :: span ! (target : :: core :: module_path ! () , :: quillow :: Level :: INFO , "boxed_turbofish" ,) ;
    let __quillow_instrument_future = async move {} ;
    :: quillow :: Instrument :: instrument (__quillow_instrument_future , __quillow_attr_span) . await
  })
} fn boxed_own_box () -> Pin < Box < dyn Future < Output = () >>> {
  MyBox :: pin (async move {
    # [allow (clippy :: used_underscore_binding)] let __quillow_attr_span = :: quillow :: span ! (target : :: core :: module_path ! () , :: quillow :: Level :: INFO , "boxed_own_box" ,) ;
    let __quillow_instrument_future = async move {} ;
    :: quillow :: Instrument :: instrument (__quillow_instrument_future , __quillow_attr_span) . await
  } , extra)
} pub fn around (n : u8) -> Pin < Box < dyn Future < Output = Result < u8 , String >> + Send >> {
  #! [allow (unused)] let before = n + 1 ;
  Box :: pin (# [allow (unreachable_code)] async move {
    # [allow (clippy :: used_underscore_binding)] let __quillow_attr_span = :: quillow :: span ! (target : :: core :: module_path ! () , :: quillow :: Level :: INFO , "around" , n = n ,) ;
    let __quillow_instrument_future = async move {
      match async move {
        Ok (before)
      } . await {
        :: core :: result :: Result :: Ok (x) => :: core :: result :: Result :: Ok (x) , :: core :: result :: Result :: Err (e) => {
          :: quillow :: event ! (target : :: core :: module_path ! () , :: quillow :: Level :: ERROR , error = :: quillow :: field :: display (& e)) ;
          :: core :: result :: Result :: Err (e)
        }
      }
    } ;
    :: quillow :: Instrument :: instrument (__quillow_instrument_future , __quillow_attr_span) . await
  }) ;
  let after = 2 ;
} fn twice () -> Pin < Box < dyn Future < Output = () >>> {
  Box :: pin (async move {
    # [allow (clippy :: used_underscore_binding)] let __quillow_attr_span = :: quillow :: span ! (target : :: core :: module_path ! () , :: quillow :: Level :: INFO , "twice" ,) ;
    let __quillow_instrument_future = async move {} ;
    :: quillow :: Instrument :: instrument (__quillow_instrument_future , __quillow_attr_span) . await
  }) ;
  Box :: pin (async move {}) ;
} struct Shop {
  items : Vec < u8 >,
} impl Shop {
  fn count < 'a > (& 'a self , extra : usize) -> Pin < Box < dyn Future < Output = usize > + Send + 'a >> {
    async fn run (_self : & Shop , extra : usize) -> usize {
      # [allow (clippy :: used_underscore_binding)] let __quillow_attr_span = :: quillow :: span ! (target : :: core :: module_path ! () , :: quillow :: Level :: INFO , "count" , self = :: quillow :: __private :: debug_param (& & _self) , extra = extra , n = _self . items . len () , kind = std :: any :: type_name ::< Shop > ()) ;
      let __quillow_instrument_future = async move {
        if false {
          return :: quillow :: __private :: fake_return ::< usize > () ;
        } # [cfg (all ())] {
          _self . items . len () + extra
        }
      } ;
      :: quillow :: Instrument :: instrument (__quillow_instrument_future , __quillow_attr_span) . await
    } Box :: pin (run (self , extra))
  }
}
