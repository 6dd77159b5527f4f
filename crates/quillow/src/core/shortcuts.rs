//! Shortcuts that fix the level: `info!(...)` is `event!(Level::INFO, ...)` and
//! `info_span!(...)` is `span!(Level::INFO, ...)`, with the same optional `target:` and
//! `parent:` in front.

// Moves the fixed level behind the optional `target:` and `parent:` of an event.
#[doc(hidden)]
#[macro_export]
macro_rules! __quillow_level_event {
    ($level:expr, target: $target:expr, parent: $parent:expr $(, $($rest:tt)*)?) => {
        $crate::event!(target: $target, parent: $parent, $level $(, $($rest)*)?)
    };
    ($level:expr, target: $target:expr $(, $($rest:tt)*)?) => {
        $crate::event!(target: $target, $level $(, $($rest)*)?)
    };
    ($level:expr, parent: $parent:expr $(, $($rest:tt)*)?) => {
        $crate::event!(parent: $parent, $level $(, $($rest)*)?)
    };
    ($level:expr $(, $($rest:tt)*)?) => {
        $crate::event!($level $(, $($rest)*)?)
    };
}

// Moves the fixed level behind the optional `target:` and `parent:` of a span.
#[doc(hidden)]
#[macro_export]
macro_rules! __quillow_level_span {
    ($level:expr, target: $target:expr, parent: $parent:expr, $($rest:tt)*) => {
        $crate::span!(target: $target, parent: $parent, $level, $($rest)*)
    };
    ($level:expr, target: $target:expr, $($rest:tt)*) => {
        $crate::span!(target: $target, $level, $($rest)*)
    };
    ($level:expr, parent: $parent:expr, $($rest:tt)*) => {
        $crate::span!(parent: $parent, $level, $($rest)*)
    };
    ($level:expr, $($rest:tt)*) => {
        $crate::span!($level, $($rest)*)
    };
}

/// Emits an event at the `TRACE` level: [`event!`](crate::event!) with the level fixed.
///
/// ```
/// use quillow::testing::Recorder;
/// let recorder = Recorder::new();
/// quillow::with_default(recorder.clone(), || {
///     quillow::trace!(target: "app", id = 1, "very detailed message");
/// });
/// recorder.event(0).assert_level(quillow::Level::TRACE).assert_target("app").assert_field("id", 1);
/// ```
#[macro_export]
macro_rules! trace {
    ($($args:tt)*) => {
        $crate::__quillow_level_event!($crate::Level::TRACE, $($args)*)
    };
}

/// Creates a span at the `TRACE` level: [`span!`](crate::span!) with the level fixed.
///
/// ```
/// use quillow::testing::Recorder;
/// let recorder = Recorder::new();
/// quillow::with_default(recorder.clone(), || {
///     let _span = quillow::trace_span!("step", n = 2);
/// });
/// recorder.span("step").assert_level(quillow::Level::TRACE).assert_field("n", 2);
/// ```
#[macro_export]
macro_rules! trace_span {
    ($($args:tt)*) => {
        $crate::__quillow_level_span!($crate::Level::TRACE, $($args)*)
    };
}

/// Emits an event at the `DEBUG` level: [`event!`](crate::event!) with the level fixed.
///
/// ```
/// use quillow::testing::Recorder;
/// let recorder = Recorder::new();
/// quillow::with_default(recorder.clone(), || {
///     quillow::debug!(target: "app", id = 1, "debugging message");
/// });
/// recorder.event(0).assert_level(quillow::Level::DEBUG).assert_target("app").assert_field("id", 1);
/// ```
#[macro_export]
macro_rules! debug {
    ($($args:tt)*) => {
        $crate::__quillow_level_event!($crate::Level::DEBUG, $($args)*)
    };
}

/// Creates a span at the `DEBUG` level: [`span!`](crate::span!) with the level fixed.
///
/// ```
/// use quillow::testing::Recorder;
/// let recorder = Recorder::new();
/// quillow::with_default(recorder.clone(), || {
///     let _span = quillow::debug_span!("step", n = 2);
/// });
/// recorder.span("step").assert_level(quillow::Level::DEBUG).assert_field("n", 2);
/// ```
#[macro_export]
macro_rules! debug_span {
    ($($args:tt)*) => {
        $crate::__quillow_level_span!($crate::Level::DEBUG, $($args)*)
    };
}

/// Emits an event at the `INFO` level: [`event!`](crate::event!) with the level fixed.
///
/// ```
/// use quillow::testing::Recorder;
/// let recorder = Recorder::new();
/// quillow::with_default(recorder.clone(), || {
///     quillow::info!(target: "app", id = 1, "informational message");
/// });
/// recorder.event(0).assert_level(quillow::Level::INFO).assert_target("app").assert_field("id", 1);
/// ```
#[macro_export]
macro_rules! info {
    ($($args:tt)*) => {
        $crate::__quillow_level_event!($crate::Level::INFO, $($args)*)
    };
}

/// Creates a span at the `INFO` level: [`span!`](crate::span!) with the level fixed.
///
/// ```
/// use quillow::testing::Recorder;
/// let recorder = Recorder::new();
/// quillow::with_default(recorder.clone(), || {
///     let _span = quillow::info_span!("step", n = 2);
/// });
/// recorder.span("step").assert_level(quillow::Level::INFO).assert_field("n", 2);
/// ```
#[macro_export]
macro_rules! info_span {
    ($($args:tt)*) => {
        $crate::__quillow_level_span!($crate::Level::INFO, $($args)*)
    };
}

/// Emits an event at the `WARN` level: [`event!`](crate::event!) with the level fixed.
///
/// ```
/// use quillow::testing::Recorder;
/// let recorder = Recorder::new();
/// quillow::with_default(recorder.clone(), || {
///     quillow::warn!(target: "app", id = 1, "warning message");
/// });
/// recorder.event(0).assert_level(quillow::Level::WARN).assert_target("app").assert_field("id", 1);
/// ```
#[macro_export]
macro_rules! warn {
    ($($args:tt)*) => {
        $crate::__quillow_level_event!($crate::Level::WARN, $($args)*)
    };
}

/// Creates a span at the `WARN` level: [`span!`](crate::span!) with the level fixed.
///
/// ```
/// use quillow::testing::Recorder;
/// let recorder = Recorder::new();
/// quillow::with_default(recorder.clone(), || {
///     let _span = quillow::warn_span!("step", n = 2);
/// });
/// recorder.span("step").assert_level(quillow::Level::WARN).assert_field("n", 2);
/// ```
#[macro_export]
macro_rules! warn_span {
    ($($args:tt)*) => {
        $crate::__quillow_level_span!($crate::Level::WARN, $($args)*)
    };
}

/// Emits an event at the `ERROR` level: [`event!`](crate::event!) with the level fixed.
///
/// ```
/// use quillow::testing::Recorder;
/// let recorder = Recorder::new();
/// quillow::with_default(recorder.clone(), || {
///     quillow::error!(target: "app", id = 1, "error message");
/// });
/// recorder.event(0).assert_level(quillow::Level::ERROR).assert_target("app").assert_field("id", 1);
/// ```
#[macro_export]
macro_rules! error {
    ($($args:tt)*) => {
        $crate::__quillow_level_event!($crate::Level::ERROR, $($args)*)
    };
}

/// Creates a span at the `ERROR` level: [`span!`](crate::span!) with the level fixed.
///
/// ```
/// use quillow::testing::Recorder;
/// let recorder = Recorder::new();
/// quillow::with_default(recorder.clone(), || {
///     let _span = quillow::error_span!("step", n = 2);
/// });
/// recorder.span("step").assert_level(quillow::Level::ERROR).assert_field("n", 2);
/// ```
#[macro_export]
macro_rules! error_span {
    ($($args:tt)*) => {
        $crate::__quillow_level_span!($crate::Level::ERROR, $($args)*)
    };
}
