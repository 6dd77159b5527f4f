//! The macros that instrumented code calls.
//!
//! Each `span!` and `event!` expands to a block with one static, the callsite with its metadata
//! and cached interest, and a test of the level against [`STATIC_MAX_LEVEL`] and of the
//! interest. The field values are evaluated, by reference, only when both pass. The expansion is
//! kept small because generated code has one callsite per instrumented function and event: the
//! field list is read in one pass, not one field per recursion, and the work behind the test is
//! done by non-generic functions of the runtime.
//!
//! [`STATIC_MAX_LEVEL`]: crate::STATIC_MAX_LEVEL

/// Creates a span.
///
/// `span!([target: TARGET,] [parent: PARENT,] LEVEL, NAME, FIELDS...)`
///
/// - `TARGET` is a constant `&str`, by default the module path.
/// - `PARENT` is `None` (a root span), a `&Span`, a `Span`, an `Id` or an `Option<Id>`;
///   without it the span's parent is the current span.
/// - `LEVEL` is a constant [`Level`](crate::Level) and `NAME` a constant `&str`.
/// - Each field is `name = value`, `name = %value` (recorded with `Display`),
///   `name = ?value` (recorded with `Debug`), `%name` or `?name` (the variable of that name),
///   or `name` alone. Names may be dotted (`request.id`) or keywords (`type`, `self`). A field
///   declared as `name = quillow::field::Empty` has no value until [`Span::record`] gives it
///   one. A trailing comma is allowed.
///
/// Values are borrowed, never moved, and not evaluated at all when the span is disabled.
///
/// ```
/// use quillow::{field, span, testing::Recorder, Level};
///
/// #[derive(Debug)]
/// struct Config { retries: u8 }
///
/// let recorder = Recorder::new();
/// let name = String::from("job");
/// let config = Config { retries: 2 };
/// quillow::with_default(recorder.clone(), || {
///     let outer = span!(target: "app", Level::INFO, "outer", x = 1);
///     let _entered = outer.enter();
///     span!(Level::DEBUG, "inner", name = name, %name, ?config, request.id = 7u64,
///         type = "batch", later = field::Empty,);
/// });
/// assert_eq!(name, "job"); // still usable: fields borrow
/// recorder.span("outer").assert_target("app").assert_field("x", 1);
/// recorder.span("inner")
///     .assert_parent(Some("outer"))
///     .assert_field("name", "job")
///     .assert_field("config", "Config { retries: 2 }")
///     .assert_field("request.id", 7)
///     .assert_field("type", "batch")
///     .assert_no_field("later");
/// ```
///
/// [`Span::record`]: crate::Span::record
#[macro_export]
macro_rules! span {
    (target: $target:expr, parent: $parent:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::__quillow_callsite!(
            [span new_child_span disabled_span]
            [$name,] []
            [$target]
            [$crate::span::Parent::from_option(::core::convert::Into::into($parent))]
            [$level]
            $(, $($fields)*)?
        )
    };
    (target: $target:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::__quillow_callsite!(
            [span new_span disabled_span]
            [$name,] []
            [$target]
            []
            [$level]
            $(, $($fields)*)?
        )
    };
    (parent: $parent:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::__quillow_callsite!(
            [span new_child_span disabled_span]
            [$name,] []
            [::core::module_path!()]
            [$crate::span::Parent::from_option(::core::convert::Into::into($parent))]
            [$level]
            $(, $($fields)*)?
        )
    };
    ($level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::__quillow_callsite!(
            [span new_span disabled_span]
            [$name,] []
            [::core::module_path!()]
            []
            [$level]
            $(, $($fields)*)?
        )
    };
}

/// Emits an event.
///
/// `event!([target: TARGET,] [parent: PARENT,] LEVEL, FIELDS... [, FORMAT, ARGS...])`
///
/// Targets, parents, levels and fields are written as for [`span!`]; field names may be
/// keywords such as `return` and `error`. A format string and its arguments at the end become
/// the field `message`.
///
/// ```
/// use quillow::{event, testing::Recorder, Level};
///
/// let recorder = Recorder::new();
/// let e = std::io::Error::new(std::io::ErrorKind::Other, "disk full");
/// let x = vec![1, 2];
/// quillow::with_default(recorder.clone(), || {
///     event!(target: module_path!(), Level::ERROR, error = %e);
///     event!(Level::INFO, return = ?x);
///     event!(Level::WARN, attempt = 3, "retrying in {}s", 5);
/// });
/// recorder.event(0).assert_level(Level::ERROR).assert_field("error", "disk full");
/// recorder.event(1).assert_field("return", "[1, 2]");
/// recorder.event(2).assert_message("retrying in 5s").assert_field("attempt", 3);
/// ```
#[macro_export]
macro_rules! event {
    (target: $target:expr, parent: $parent:expr, $level:expr $(, $($fields:tt)*)?) => {
        $crate::__quillow_callsite!(
            [event send_child_event]
            [] ["event ",]
            [$target]
            [$crate::span::Parent::from_option(::core::convert::Into::into($parent))]
            [$level]
            $(, $($fields)*)?
        )
    };
    (target: $target:expr, $level:expr $(, $($fields:tt)*)?) => {
        $crate::__quillow_callsite!(
            [event send_event]
            [] ["event ",]
            [$target]
            []
            [$level]
            $(, $($fields)*)?
        )
    };
    (parent: $parent:expr, $level:expr $(, $($fields:tt)*)?) => {
        $crate::__quillow_callsite!(
            [event send_child_event]
            [] ["event ",]
            [::core::module_path!()]
            [$crate::span::Parent::from_option(::core::convert::Into::into($parent))]
            [$level]
            $(, $($fields)*)?
        )
    };
    ($level:expr $(, $($fields:tt)*)?) => {
        $crate::__quillow_callsite!(
            [event send_event]
            [] ["event ",]
            [::core::module_path!()]
            []
            [$level]
            $(, $($fields)*)?
        )
    };
}

/// True when spans and events of `LEVEL` can be recorded at all: the level is compiled in
/// and some live subscriber may want it. One relaxed atomic load.
///
/// ```
/// use quillow::{level_enabled, testing::Recorder, Level, LevelFilter};
/// assert!(!level_enabled!(Level::ERROR)); // no subscriber yet
/// quillow::with_default(Recorder::with_max_level(LevelFilter::INFO), || {
///     assert!(level_enabled!(Level::INFO));
/// });
/// ```
#[macro_export]
macro_rules! level_enabled {
    ($level:expr) => {
        $crate::Level::passes($level, $crate::STATIC_MAX_LEVEL)
            && $crate::Level::passes($level, $crate::LevelFilter::current())
    };
}

/// `if_log_enabled!(LEVEL, { YES } else { NO })`: the check for the `log` facade, which
/// generated code combines with [`level_enabled!`].
///
/// Without the `log` feature quillow has no such backend, so this is always the `NO` block
/// and the level operand is not evaluated. With it, `YES` runs when no quillow subscriber is
/// installed and `log` takes records of `LEVEL`, that is when quillow's events of that level
/// go to `log`.
///
/// ```
/// use quillow::{if_log_enabled, Level};
/// let taken = if_log_enabled!(Level::INFO, { true } else { false });
/// assert!(!taken); // no `log` logger here
/// ```
#[cfg(not(feature = "log"))]
#[macro_export]
macro_rules! if_log_enabled {
    ($level:expr, $yes:block else $no:block) => {
        $no
    };
    ($level:expr, $yes:block) => {
        ()
    };
}

/// `if_log_enabled!(LEVEL, { YES } else { NO })`: the check for the `log` facade, which
/// generated code combines with [`level_enabled!`].
///
/// `YES` runs when no quillow subscriber is installed and `log` takes records of `LEVEL`,
/// that is when quillow's events of that level go to `log`.
///
/// ```
/// use quillow::{if_log_enabled, Level};
/// let taken = if_log_enabled!(Level::INFO, { true } else { false });
/// assert!(!taken); // no `log` logger here
/// ```
#[cfg(feature = "log")]
#[macro_export]
macro_rules! if_log_enabled {
    ($level:expr, $yes:block else $no:block) => {
        if $crate::log_bridge::log_enabled($level) $yes else $no
    };
    ($level:expr, $yes:block) => {
        if $crate::log_bridge::log_enabled($level) $yes
    };
}

// The expansion of one callsite. It starts with `[span new_span disabled_span]` for a span and
// `[event send_event]` for an event (which has nothing to do when disabled), with `new_child_span`
// and `send_child_event` where a parent is given. Then come `[NAME,] []` for a span and
// `[] ["event ",]` for an event (whose name is its location), its target, `[PARENT]` or `[]` and
// its level. The field list comes in as `, FIELD` repeated, and the first arm reads it in one
// pass: a field is `%name`, `?name` or `name = value`, names dotted or not. The callsite's one
// static takes all that is known as text (location, module path, field names) in one `concat!`,
// which costs the compiler far less than an expression per part; the values go into an array of
// borrowed `&dyn Value`s that is built only when the callsite is enabled. Lists with other forms
// (`name = %value`, `name = ?value`, a bare `name`, an event's format string) are first
// rewritten by `__quillow_fields!` into these forms, which then come back here.
#[doc(hidden)]
#[macro_export]
macro_rules! __quillow_callsite {
    ([$kind:ident $enabled:ident $($disabled:ident)?]
        [$($name:expr,)?] [$($prefix:literal,)?] [$target:expr] [$($parent:expr)?] [$level:expr] $(,
        $(% $dk:ident $(. $dkn:ident)*)?
        $(? $qk:ident $(. $qkn:ident)*)?
        $($k:ident $(. $kn:ident)* = $v:expr)?
    )*) => {{
        static __QUILLOW_CALLSITE: $crate::__private::Site = $crate::__private::Site::$kind(
            $($name,)?
            $target,
            $level,
            ::core::concat!(
                $($prefix,)?
                ::core::file!(),
                ":",
                ::core::line!(),
                "\0",
                ::core::module_path!(),
                "\0",
                ::core::stringify!($(
                    $($dk $(. $dkn)*)?
                    $($qk $(. $qkn)*)?
                    $($k $(. $kn)*)?
                ),*),
            ),
        );
        if __QUILLOW_CALLSITE.is_enabled_at($level) {
            __QUILLOW_CALLSITE.$enabled($($parent,)? &[$(
                $(&$crate::field::display(&$dk $(. $dkn)*),)?
                $(&$crate::field::debug(&$qk $(. $qkn)*),)?
                $(&$v,)?
            )*])
        } $(else {
            __QUILLOW_CALLSITE.$disabled()
        })?
    }};
    ($site:tt $name:tt $prefix:tt [$($target:tt)*] [$($parent:tt)*] [$($level:tt)*] $($fields:tt)*) => {
        $crate::__quillow_fields!(
            @ [$site $name $prefix [$($target)*] [$($parent)*] [$($level)*]] [] $($fields)*
        )
    };
}

// Rewrites a field list that the one-pass reading of `__quillow_callsite!` does not take into
// one that it does, then hands it back. Plain `name = value` fields are
// moved 32 or 4 at a time where they can be, so that the depth of this recursion grows with the
// number of rewritten fields and only a little with the length of the list (a thousand plain
// fields take 33 steps).
#[doc(hidden)]
#[macro_export]
macro_rules! __quillow_fields {
    (@ [$($site:tt)*] [$($done:tt)*]) => {
        $crate::__quillow_callsite!($($site)* $($done)*)
    };
    (@ $site:tt [$($done:tt)*] , $(,)?) => {
        $crate::__quillow_fields!(@ $site [$($done)*])
    };
    (@ $site:tt [$($done:tt)*]
        , $k0:ident $(. $n0:ident)* = $v0:expr , $k1:ident $(. $n1:ident)* = $v1:expr
        , $k2:ident $(. $n2:ident)* = $v2:expr , $k3:ident $(. $n3:ident)* = $v3:expr
        , $k4:ident $(. $n4:ident)* = $v4:expr , $k5:ident $(. $n5:ident)* = $v5:expr
        , $k6:ident $(. $n6:ident)* = $v6:expr , $k7:ident $(. $n7:ident)* = $v7:expr
        , $k8:ident $(. $n8:ident)* = $v8:expr , $k9:ident $(. $n9:ident)* = $v9:expr
        , $k10:ident $(. $n10:ident)* = $v10:expr , $k11:ident $(. $n11:ident)* = $v11:expr
        , $k12:ident $(. $n12:ident)* = $v12:expr , $k13:ident $(. $n13:ident)* = $v13:expr
        , $k14:ident $(. $n14:ident)* = $v14:expr , $k15:ident $(. $n15:ident)* = $v15:expr
        , $k16:ident $(. $n16:ident)* = $v16:expr , $k17:ident $(. $n17:ident)* = $v17:expr
        , $k18:ident $(. $n18:ident)* = $v18:expr , $k19:ident $(. $n19:ident)* = $v19:expr
        , $k20:ident $(. $n20:ident)* = $v20:expr , $k21:ident $(. $n21:ident)* = $v21:expr
        , $k22:ident $(. $n22:ident)* = $v22:expr , $k23:ident $(. $n23:ident)* = $v23:expr
        , $k24:ident $(. $n24:ident)* = $v24:expr , $k25:ident $(. $n25:ident)* = $v25:expr
        , $k26:ident $(. $n26:ident)* = $v26:expr , $k27:ident $(. $n27:ident)* = $v27:expr
        , $k28:ident $(. $n28:ident)* = $v28:expr , $k29:ident $(. $n29:ident)* = $v29:expr
        , $k30:ident $(. $n30:ident)* = $v30:expr , $k31:ident $(. $n31:ident)* = $v31:expr
        $(, $($rest:tt)*)?) => {
        $crate::__quillow_fields!(@ $site [$($done)*
            , $k0 $(. $n0)* = $v0 , $k1 $(. $n1)* = $v1 , $k2 $(. $n2)* = $v2
            , $k3 $(. $n3)* = $v3 , $k4 $(. $n4)* = $v4 , $k5 $(. $n5)* = $v5
            , $k6 $(. $n6)* = $v6 , $k7 $(. $n7)* = $v7 , $k8 $(. $n8)* = $v8
            , $k9 $(. $n9)* = $v9 , $k10 $(. $n10)* = $v10 , $k11 $(. $n11)* = $v11
            , $k12 $(. $n12)* = $v12 , $k13 $(. $n13)* = $v13 , $k14 $(. $n14)* = $v14
            , $k15 $(. $n15)* = $v15 , $k16 $(. $n16)* = $v16 , $k17 $(. $n17)* = $v17
            , $k18 $(. $n18)* = $v18 , $k19 $(. $n19)* = $v19 , $k20 $(. $n20)* = $v20
            , $k21 $(. $n21)* = $v21 , $k22 $(. $n22)* = $v22 , $k23 $(. $n23)* = $v23
            , $k24 $(. $n24)* = $v24 , $k25 $(. $n25)* = $v25 , $k26 $(. $n26)* = $v26
            , $k27 $(. $n27)* = $v27 , $k28 $(. $n28)* = $v28 , $k29 $(. $n29)* = $v29
            , $k30 $(. $n30)* = $v30 , $k31 $(. $n31)* = $v31
        ] $(, $($rest)*)?)
    };
    (@ $site:tt [$($done:tt)*]
        , $k0:ident $(. $n0:ident)* = $v0:expr , $k1:ident $(. $n1:ident)* = $v1:expr
        , $k2:ident $(. $n2:ident)* = $v2:expr , $k3:ident $(. $n3:ident)* = $v3:expr
        $(, $($rest:tt)*)?) => {
        $crate::__quillow_fields!(@ $site [$($done)*
            , $k0 $(. $n0)* = $v0 , $k1 $(. $n1)* = $v1 , $k2 $(. $n2)* = $v2
            , $k3 $(. $n3)* = $v3
        ] $(, $($rest)*)?)
    };
    (@ $site:tt [$($done:tt)*] , $k:ident $(. $kn:ident)* = $v:expr $(, $($rest:tt)*)?) => {
        $crate::__quillow_fields!(@ $site [$($done)* , $k $(. $kn)* = $v] $(, $($rest)*)?)
    };
    (@ $site:tt [$($done:tt)*] , $k:ident $(. $kn:ident)* = % $v:expr $(, $($rest:tt)*)?) => {
        $crate::__quillow_fields!(
            @ $site [$($done)* , $k $(. $kn)* = $crate::field::display(&$v)] $(, $($rest)*)?
        )
    };
    (@ $site:tt [$($done:tt)*] , $k:ident $(. $kn:ident)* = ? $v:expr $(, $($rest:tt)*)?) => {
        $crate::__quillow_fields!(
            @ $site [$($done)* , $k $(. $kn)* = $crate::field::debug(&$v)] $(, $($rest)*)?
        )
    };
    (@ $site:tt [$($done:tt)*] , % $k:ident $(. $kn:ident)* $(, $($rest:tt)*)?) => {
        $crate::__quillow_fields!(@ $site [$($done)* , % $k $(. $kn)*] $(, $($rest)*)?)
    };
    (@ $site:tt [$($done:tt)*] , ? $k:ident $(. $kn:ident)* $(, $($rest:tt)*)?) => {
        $crate::__quillow_fields!(@ $site [$($done)* , ? $k $(. $kn)*] $(, $($rest)*)?)
    };
    (@ $site:tt [$($done:tt)*] , $k:ident $(. $kn:ident)* $(, $($rest:tt)*)?) => {
        $crate::__quillow_fields!(
            @ $site [$($done)* , $k $(. $kn)* = $k $(. $kn)*] $(, $($rest)*)?
        )
    };
    (@ [[event $($selectors:tt)*] $($site:tt)*] [$($done:tt)*] , $format:literal $($args:tt)*) => {
        $crate::__quillow_fields!(@ [[event $($selectors)*] $($site)*] [$($done)*
            , message = $crate::field::display(::core::format_args!($format $($args)*))
        ])
    };
}
