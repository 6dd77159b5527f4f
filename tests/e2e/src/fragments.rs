// Functions that `macro_rules!` writes, as rustc then hands them to the attribute: `$crate` as an
// identifier, and every captured fragment inside an invisible group. Compiled twice, like
// cases.rs (see lib.rs); the helpers that `$crate` names live in macro_support.rs.

use quillow::instrument;

macro_rules! dollar_crate_everywhere {
    ($name:ident) => {
        #[instrument(level = $crate::macro_support::LEVEL, fields(extra = $crate::macro_support::extra()), parent = $crate::macro_support::no_parent(), follows_from = $crate::macro_support::causes())]
        pub fn $name<T: $crate::macro_support::Named + ::std::fmt::Debug>(
            t: $crate::macro_support::Unit,
            named: T,
        ) -> $crate::macro_support::Wrapped<T>
        where
            $crate::macro_support::Wrapped<T>: ::std::fmt::Debug,
        {
            use $crate::macro_support::extra as seven;
            let $crate::macro_support::Unit = t;
            let len = $crate::e2e_twice!(named.name().len()) + seven() as usize;
            match t {
                $crate::macro_support::Unit => $crate::macro_support::Wrapped { inner: named, len },
            }
        }
    };
}

dollar_crate_everywhere!(through_dollar_crate);
