// Functions that `macro_rules!` writes, as rustc then hands them to the attribute: `$crate` as an
// identifier, and every captured fragment inside an invisible group. Compiled twice, like
// cases.rs (see lib.rs); the helpers that `$crate` names live in macro_support.rs. Every
// generator takes the qualifiers of its functions in brackets, so that the compile case
// `macro_fragments_strict` can write each function again as a `const fn`, which only the
// strict path refuses.

use quillow::instrument;

macro_rules! dollar_crate_everywhere {
    ([$($q:tt)*] $name:ident) => {
        #[instrument(level = $crate::macro_support::LEVEL, fields(extra = $crate::macro_support::extra()), parent = $crate::macro_support::no_parent(), follows_from = $crate::macro_support::causes())]
        pub $($q)* fn $name<T: $crate::macro_support::Named + ::std::fmt::Debug>(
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

dollar_crate_everywhere!([] through_dollar_crate);

// Lifetimes, paths, types, patterns, literals, visibilities and attributes in the signature; the
// result is an expression written where the macro is called, so that it may use the pattern's
// bindings. `skip` names one binding of the captured pattern, which `in_signature` calls `b`.
macro_rules! signature_fragments {
    ([$($q:tt)*] $m:meta, $vis:vis, $name:ident, $abi:literal, $l:lifetime, $tr:path, $t:ty, $p:pat_param, $e:expr) => {
        #[$m]
        #[instrument(skip(extra, _unit, b))]
        $vis $($q)* extern $abi fn $name<$l, T: $tr + $l + ::std::fmt::Debug, U>(text: &$l str, $p: $t, item: T, extra: impl $tr, _unit: &$l U) -> (&$l str, $t, T)
        where
            U: $l,
            $t: $tr,
            $l: $l,
        {
            let _ = extra;
            (text, $e, item)
        }
    };
}

signature_fragments!([] inline, pub, in_signature, "Rust", 'a, Clone, (u8, u8), (a, b), (b, a));

// Every kind of fragment inside the body: as statements and items, in patterns and ranges,
// after labels, as blocks of loops and conditions, in types, casts and struct literals.
macro_rules! body_fragments {
    ([$($q:tt)*] $name:ident, $l:lifetime, $p:path, $t:ty, $pat:pat, $e:expr, $lit:literal, $b:block, $unit:block, $s:stmt, $i:item, $tt:tt, $m:meta) => {
        #[instrument(ret)]
        pub $($q)* fn $name(x: $t) -> $t {
            $i
            // A captured `let` needs no `;`: the body comes back as the very group rustc gave
            // the attribute, so rustc still knows that the capture holds a statement.
            $s
            #[$m]
            let y: $t = $e;
            let ranked = match x {
                $lit..=$lit => 1,
                $pat => 2,
                _ => 3,
            };
            let mut n = 0;
            $l: loop {
                n += 1;
                if n > $lit $unit else { break $l; }
            }
            for _ in 0..$lit $unit
            while false $unit
            let closure = |v: $t| -> $t { v + $b };
            let $p(v) = $p(x);
            let array = [$lit; 2];
            let _width: $crate::macro_support::Width<$lit> = $crate::macro_support::Width;
            let width = $crate::macro_support::Width::<$lit>::VALUE as $t;
            let cast = y as $t + <$t>::default() + ::std::vec::Vec::<$t>::new().len() as $t;
            let _ = $tt;
            let picked = match Some(v) {
                Some(_) if array.len() == 2 => $b
                _ => $b
            };
            ranked + cast + closure(n) + array[0] + picked + helper() + width + if false $b else $b
        }
    };
}

body_fragments!([] in_body, 'outer, crate::macro_support::Wrap, u8, 7 | 8, 3 + 4, 5, { 0 }, {}, let _s = 1, fn helper() -> u8 { 1 }, (), allow(unused_variables));

// Fragments in the attribute's own arguments.
macro_rules! argument_fragments {
    ([$($q:tt)*] $name:ident, $text:literal, $target:literal, $level:literal, $field:ident, $value:expr, $skip:ident, $err_level:path) => {
        #[instrument(name = $text, target = $target, level = $level, fields($field = $value, shown = %$value), skip($skip), err(level = $err_level))]
        pub $($q)* fn $name($skip: u8, kept: u8) -> Result<u8, String> {
            if kept == 0 { Err(format!("kept is {}", kept)) } else { Ok(kept + $skip) }
        }
    };
}

argument_fragments!([] in_arguments, "named by a fragment", "fragment::target", "warn", custom, 40 + 2, hidden, quillow::Level::INFO);

// A method whose receiver and generics are fragments, in an impl of a fragment type.
macro_rules! method_fragments {
    ([$($q:tt)*] $t:ty, $l:lifetime, $name:ident, $tr:path) => {
        impl $t {
            #[instrument]
            pub $($q)* fn $name<$l, T: $tr + ::std::fmt::Debug>(&$l self, other: &$l T) -> (&$l Self, T) {
                (self, other.clone())
            }
        }
    };
}

#[derive(Debug, PartialEq)]
pub struct Local(pub u8);

method_fragments!([] Local, 'p, with_other, Clone);

// An `async fn` built from fragments, awaiting a captured expression.
macro_rules! async_fragments {
    ([$($q:tt)*] $name:ident, $t:ty, $e:expr) => {
        #[instrument]
        pub $($q)* async fn $name(x: $t) -> $t {
            let double = async move { x * 2 };
            double.await + $e.await
        }
    };
}

async_fragments!([] in_async, u32, async { 1 });
