//! The macros that instrumented code calls.
//!
//! Each `span!` and `event!` expands to a block with two statics, the callsite's metadata and
//! its cached interest, and a test of the level against [`STATIC_MAX_LEVEL`] and of the
//! interest. The field values are evaluated, by reference, only when both pass.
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
        $crate::__quillow_fields!(@ (span [$target] [$parent] [$level] [$name]) [] $($($fields)*)?)
    };
    (target: $target:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::__quillow_fields!(@ (span [$target] [] [$level] [$name]) [] $($($fields)*)?)
    };
    (parent: $parent:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::__quillow_fields!(@ (span [::core::module_path!()] [$parent] [$level] [$name]) [] $($($fields)*)?)
    };
    ($level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::__quillow_fields!(@ (span [::core::module_path!()] [] [$level] [$name]) [] $($($fields)*)?)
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
        $crate::__quillow_fields!(@ (event [$target] [$parent] [$level]) [] $($($fields)*)?)
    };
    (target: $target:expr, $level:expr $(, $($fields:tt)*)?) => {
        $crate::__quillow_fields!(@ (event [$target] [] [$level]) [] $($($fields)*)?)
    };
    (parent: $parent:expr, $level:expr $(, $($fields:tt)*)?) => {
        $crate::__quillow_fields!(@ (event [::core::module_path!()] [$parent] [$level]) [] $($($fields)*)?)
    };
    ($level:expr $(, $($fields:tt)*)?) => {
        $crate::__quillow_fields!(@ (event [::core::module_path!()] [] [$level]) [] $($($fields)*)?)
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

// Reads a field list into `{ NAME ; VALUE }` items, then hands them to `__quillow_emit!`.
#[doc(hidden)]
#[macro_export]
macro_rules! __quillow_fields {
    (@ $site:tt [$($items:tt)*]) => {
        $crate::__quillow_emit!($site [$($items)*])
    };
    (@ $site:tt [$($items:tt)*] , $($rest:tt)*) => {
        $crate::__quillow_fields!(@ $site [$($items)*] $($rest)*)
    };
    (@ $site:tt [$($items:tt)*] $k0:ident $(. $kn:ident)* = ? $value:expr $(, $($rest:tt)*)?) => {
        $crate::__quillow_fields!(@ $site [$($items)* {
            ::core::concat!(::core::stringify!($k0) $(, ".", ::core::stringify!($kn))*) ;
            $crate::field::debug(&$value)
        }] $($($rest)*)?)
    };
    (@ $site:tt [$($items:tt)*] $k0:ident $(. $kn:ident)* = % $value:expr $(, $($rest:tt)*)?) => {
        $crate::__quillow_fields!(@ $site [$($items)* {
            ::core::concat!(::core::stringify!($k0) $(, ".", ::core::stringify!($kn))*) ;
            $crate::field::display(&$value)
        }] $($($rest)*)?)
    };
    (@ $site:tt [$($items:tt)*] $k0:ident $(. $kn:ident)* = $value:expr $(, $($rest:tt)*)?) => {
        $crate::__quillow_fields!(@ $site [$($items)* {
            ::core::concat!(::core::stringify!($k0) $(, ".", ::core::stringify!($kn))*) ;
            $value
        }] $($($rest)*)?)
    };
    (@ $site:tt [$($items:tt)*] ? $k0:ident $(. $kn:ident)* $(, $($rest:tt)*)?) => {
        $crate::__quillow_fields!(@ $site [$($items)* {
            ::core::concat!(::core::stringify!($k0) $(, ".", ::core::stringify!($kn))*) ;
            $crate::field::debug(&$k0 $(. $kn)*)
        }] $($($rest)*)?)
    };
    (@ $site:tt [$($items:tt)*] % $k0:ident $(. $kn:ident)* $(, $($rest:tt)*)?) => {
        $crate::__quillow_fields!(@ $site [$($items)* {
            ::core::concat!(::core::stringify!($k0) $(, ".", ::core::stringify!($kn))*) ;
            $crate::field::display(&$k0 $(. $kn)*)
        }] $($($rest)*)?)
    };
    (@ $site:tt [$($items:tt)*] $k0:ident $(. $kn:ident)* $(, $($rest:tt)*)?) => {
        $crate::__quillow_fields!(@ $site [$($items)* {
            ::core::concat!(::core::stringify!($k0) $(, ".", ::core::stringify!($kn))*) ;
            $k0 $(. $kn)*
        }] $($($rest)*)?)
    };
    (@ $site:tt [$($items:tt)*] $format:literal $($args:tt)*) => {
        $crate::__quillow_emit!($site [$($items)* {
            "message" ;
            $crate::field::display(::core::format_args!($format $($args)*))
        }])
    };
}

// Expands one callsite: its statics, the level and interest checks, and the call.
#[doc(hidden)]
#[macro_export]
macro_rules! __quillow_emit {
    ((span [$target:expr] [$($parent:expr)?] [$level:expr] [$name:expr])
        [$({ $field:expr ; $value:expr })*]) => {{
        $crate::__quillow_callsite!(Span, $name, $target, $level, [$($field),*]);
        if __QUILLOW_COMPILED_IN && __QUILLOW_CALLSITE.is_enabled() {
            $crate::Span::with_parent(
                $crate::__quillow_parent!($($parent)?),
                &__QUILLOW_META,
                &$crate::__quillow_values!($($value),*),
            )
        } else {
            $crate::Span::new_disabled(&__QUILLOW_META)
        }
    }};
    ((event [$target:expr] [$($parent:expr)?] [$level:expr])
        [$({ $field:expr ; $value:expr })*]) => {{
        $crate::__quillow_callsite!(
            Event,
            ::core::concat!("event ", ::core::file!(), ":", ::core::line!()),
            $target,
            $level,
            [$($field),*]
        );
        if __QUILLOW_COMPILED_IN && __QUILLOW_CALLSITE.is_enabled() {
            $crate::Event::with_parent(
                $crate::__quillow_parent!($($parent)?),
                &__QUILLOW_META,
                &$crate::__quillow_values!($($value),*),
            );
        }
    }};
}

// The statics of one callsite, `__QUILLOW_META` and `__QUILLOW_CALLSITE`, and whether its
// level is compiled in at all, `__QUILLOW_COMPILED_IN`.
#[doc(hidden)]
#[macro_export]
macro_rules! __quillow_callsite {
    ($kind:ident, $name:expr, $target:expr, $level:expr, [$($field:expr),*]) => {
        const __QUILLOW_COMPILED_IN: bool = $crate::Level::passes($level, $crate::STATIC_MAX_LEVEL);
        static __QUILLOW_META: $crate::Metadata = $crate::Metadata::new(
            $name,
            $target,
            $level,
            ::core::option::Option::Some(::core::file!()),
            ::core::option::Option::Some(::core::line!()),
            ::core::option::Option::Some(::core::module_path!()),
            $crate::field::FieldSet::new(&[$($field),*]),
            $crate::Kind::$kind,
        );
        static __QUILLOW_CALLSITE: $crate::Callsite = $crate::Callsite::new(&__QUILLOW_META);
    };
}

// The borrowed field values of the callsite whose statics `__quillow_callsite!` declared.
#[doc(hidden)]
#[macro_export]
macro_rules! __quillow_values {
    ($($value:expr),*) => {
        $crate::field::ValueSet::new(
            *__QUILLOW_META.fields(),
            &[$(::core::option::Option::Some(&$value as &dyn $crate::field::Value)),*],
        )
    };
}

// The parent of a new span or event: the current span, or the `parent:` operand.
#[doc(hidden)]
#[macro_export]
macro_rules! __quillow_parent {
    () => {
        $crate::span::Parent::Current
    };
    ($parent:expr) => {
        $crate::span::Parent::from_option(::core::convert::Into::<
            ::core::option::Option<$crate::span::Id>,
        >::into($parent))
    };
}
