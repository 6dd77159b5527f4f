// `async fn`: the span is made on every call and entered on every poll of the future, with the
// events of `err` and `ret` inside it.

mod support;

use quillow::{instrument, Level, Span};
use support::{block_on, record, spans_named, yield_now};

#[instrument]
async fn pending_twice(n: u32) -> u32 {
    quillow::info!("first");
    yield_now().await;
    quillow::info!("second");
    yield_now().await;
    quillow::info!("third");
    n + 1
}

#[test]
fn the_span_is_entered_on_every_poll() {
    let ((value, polls), recorder) = record(|| block_on(pending_twice(1)));
    assert_eq!((value, polls), (2, 3));
    recorder
        .span("pending_twice")
        .assert_field("n", 1)
        .assert_entered(3)
        .assert_closed();
    for i in 0..3 {
        recorder.event(i).assert_stack(&["pending_twice"]);
    }
    recorder.assert_actions(&[
        "new pending_twice",
        "enter pending_twice",
        "event first",
        "exit pending_twice",
        "enter pending_twice",
        "event second",
        "exit pending_twice",
        "enter pending_twice",
        "event third",
        "exit pending_twice",
        "close pending_twice",
    ]);
}

// The generated code is the body of the `async fn`, so nothing of it runs, the span's creation
// included, until the future is first polled.
#[test]
fn nothing_happens_before_the_first_poll() {
    let ((), recorder) = record(|| {
        let future = pending_twice(5);
        quillow::info!("between");
        block_on(future);
    });
    let actions = recorder.actions();
    assert_eq!(
        actions[..3],
        ["event between", "new pending_twice", "enter pending_twice"]
    );
    recorder.event(0).assert_stack(&[]);
}

#[instrument]
async fn outer_task() -> u32 {
    yield_now().await;
    inner_task(2).await + inner_task(3).await
}

#[instrument(level = "debug")]
async fn inner_task(k: u32) -> u32 {
    yield_now().await;
    quillow::info!(k, "inner");
    k * 10
}

#[test]
fn nested_async_functions_nest_their_spans() {
    let ((value, _), recorder) = record(|| block_on(outer_task()));
    assert_eq!(value, 50);
    let inner: Vec<_> = spans_named(&recorder, "inner_task");
    assert_eq!(inner.len(), 2);
    for span in &inner {
        span.assert_parent(Some("outer_task"))
            .assert_level(Level::DEBUG)
            .assert_entered(2);
    }
    recorder
        .event(0)
        .assert_stack(&["outer_task", "inner_task"])
        .assert_field("k", 2);
    recorder.span("outer_task").assert_entered(4);
}

#[derive(Debug, PartialEq)]
pub struct Failure(&'static str);

impl std::fmt::Display for Failure {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        write!(f, "failed: {}", self.0)
    }
}

fn check(ok: bool) -> Result<u8, Failure> {
    if ok {
        Ok(1)
    } else {
        Err(Failure("check"))
    }
}

#[instrument(err)]
async fn async_err(ok: bool) -> Result<u8, Failure> {
    yield_now().await;
    let v = check(ok)?;
    Ok(v + 1)
}

#[instrument(ret(Display, level = "warn"))]
async fn async_ret(n: u8) -> u8 {
    yield_now().await;
    if n == 0 {
        return 100;
    }
    n
}

#[instrument(err(Debug), ret)]
async fn async_both(ok: bool) -> Result<u8, Failure> {
    yield_now().await;
    check(ok)
}

#[test]
fn error_and_return_events_in_async_functions() {
    let (results, recorder) = record(|| {
        (
            block_on(async_err(true)).0,
            block_on(async_err(false)).0,
            block_on(async_ret(0)).0,
            block_on(async_ret(7)).0,
            block_on(async_both(true)).0,
            block_on(async_both(false)).0,
        )
    });
    assert_eq!(results.0, Ok(2));
    assert_eq!(results.1, Err(Failure("check")));
    assert_eq!((results.2, results.3), (100, 7));
    assert_eq!(results.4, Ok(1));
    assert_eq!(results.5, Err(Failure("check")));
    let events = recorder.events();
    assert_eq!(events.len(), 5);
    events[0]
        .assert_field("error", "failed: check")
        .assert_level(Level::ERROR)
        .assert_stack(&["async_err"]);
    events[1]
        .assert_field("return", "100")
        .assert_level(Level::WARN)
        .assert_stack(&["async_ret"]);
    events[2].assert_field("return", "7");
    events[3]
        .assert_field("return", "1")
        .assert_level(Level::INFO)
        .assert_stack(&["async_both"]);
    events[4]
        .assert_field("error", "Failure(\"check\")")
        .assert_stack(&["async_both"]);
}

#[instrument(fields(len = name.len()), follows_from = [cause.id()], skip(cause), parent = None)]
async fn with_fields(name: String, cause: &Span) -> usize {
    yield_now().await;
    name.len()
}

#[test]
fn fields_parents_and_causes_of_async_functions() {
    let ((n, _), recorder) = record(|| {
        let cause = quillow::span!(Level::INFO, "cause");
        let _entered = cause.enter();
        block_on(with_fields("abc".to_string(), &cause))
    });
    assert_eq!(n, 3);
    recorder
        .span("with_fields")
        .assert_field("name", "abc")
        .assert_field("len", 3)
        .assert_follows_from(&["cause"])
        .assert_parent(None);
}

#[derive(Debug)]
pub struct Store {
    items: Vec<u8>,
}

impl Store {
    #[instrument(fields(count = self.items.len()))]
    async fn total(&self) -> u32 {
        yield_now().await;
        self.items.iter().map(|&i| i as u32).sum()
    }

    #[instrument(skip(self))]
    async fn push(&mut self, item: u8) {
        yield_now().await;
        self.items.push(item);
    }
}

#[test]
fn async_methods() {
    let ((total, store), recorder) = record(|| {
        let mut store = Store { items: vec![1, 2] };
        block_on(store.push(3));
        let total = block_on(store.total()).0;
        (total, store)
    });
    assert_eq!(total, 6);
    assert_eq!(store.items, [1, 2, 3]);
    recorder
        .span("push")
        .assert_field("item", 3)
        .assert_no_field("self")
        .assert_entered(2);
    recorder
        .span("total")
        .assert_field("count", 3)
        .assert_field("self", "Store { items: [1, 2, 3] }");
}

#[instrument]
async fn borrows<'a>(words: &'a [&'a str], min: usize) -> Vec<&'a str> {
    yield_now().await;
    words.iter().copied().filter(|w| w.len() >= min).collect()
}

#[test]
fn async_functions_with_borrowed_parameters() {
    let words = ["a", "abc", "ab"];
    let ((long, _), recorder) = record(|| block_on(borrows(&words, 2)));
    assert_eq!(long, ["abc", "ab"]);
    recorder
        .span("borrows")
        .assert_field("words", "[\"a\", \"abc\", \"ab\"]")
        .assert_field("min", 2);
}

#[instrument(skip(items))]
async fn count_async<I>(items: I, label: &str) -> usize
where
    I: IntoIterator,
    I::Item: std::fmt::Debug,
{
    yield_now().await;
    items.into_iter().count() + label.len()
}

#[instrument]
async fn make_iter(n: u8) -> impl Iterator<Item = u8> + Clone {
    yield_now().await;
    0..n
}

#[test]
fn generic_async_functions_and_impl_trait_returns() {
    let (values, recorder) = record(|| {
        let counted = block_on(count_async(vec![1, 2, 3], "ab")).0;
        let iter = block_on(make_iter(3)).0;
        (counted, iter.collect::<Vec<_>>())
    });
    assert_eq!(values, (5, vec![0, 1, 2]));
    recorder
        .span("count_async")
        .assert_field("label", "ab")
        .assert_no_field("items")
        .assert_entered(2);
    recorder
        .span("make_iter")
        .assert_field("n", 3)
        .assert_entered(2);
}
