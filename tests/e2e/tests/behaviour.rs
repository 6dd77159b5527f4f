// The instrumented functions must behave exactly like the same source without the attribute.

use quillow_e2e::{instrumented, plain};
use std::future::Future;
use std::pin::Pin;
use std::sync::Arc;
use std::task::{Context, Poll, Wake, Waker};

#[test]
fn literals_keep_their_values() {
    assert_eq!(instrumented::literals(), plain::literals());
    // Values that a lossy round trip would change.
    let s = instrumented::literals();
    assert!(s.starts_with("raw \"quoted\" \\n|a \"## b|"), "{}", s);
    assert!(
        s.contains("'\\u{1f980}'") || s.contains('\u{1F980}'),
        "{}",
        s
    );
}

#[test]
fn lifetimes_labels_and_blocks() {
    let words = ["ab", "", "abcd", "x"];
    assert_eq!(
        instrumented::lifetimes_and_labels(&words),
        plain::lifetimes_and_labels(&words)
    );
    assert_eq!(instrumented::lifetimes_and_labels(&words), (3, "abcd"));
}

#[test]
fn nested_groups_operators_and_raw_identifiers() {
    for t in [0, 1, 3, 7] {
        assert_eq!(instrumented::nesting(t), plain::nesting(t));
    }
}

#[test]
fn methods_generics_and_results() {
    use instrumented::Shape as _;
    use plain::Shape as _;
    assert_eq!(instrumented::Square(3.0).area(), plain::Square(3.0).area());
    assert_eq!(
        instrumented::Square(2.0).scaled(3u8).0,
        plain::Square(2.0).scaled(3u8).0
    );
    for (a, b) in [("1", "2"), ("x", "2"), ("9223372036854775807", "1")] {
        let got = std::panic::catch_unwind(|| format!("{:?}", instrumented::parse_sum(a, b)));
        let want = std::panic::catch_unwind(|| format!("{:?}", plain::parse_sum(a, b)));
        assert_eq!(got.is_ok(), want.is_ok());
        if let (Ok(got), Ok(want)) = (got, want) {
            assert_eq!(got, want);
        }
    }
}

#[test]
fn patterns_in_parameters() {
    for (a, b) in [(0, 5), (4, 4), (3, -2), (8, 9)] {
        assert_eq!(
            instrumented::patterns((a, b), [1, 2, 3, 4], instrumented::Square(1.5)),
            plain::patterns((a, b), [1, 2, 3, 4], plain::Square(1.5))
        );
    }
}

#[test]
fn spans_survive_the_round_trip() {
    // `line!()` and `column!()` report the span of their own tokens.
    assert_eq!(instrumented::where_it_is(), plain::where_it_is());
}

#[test]
fn unsafe_and_const_generic_functions() {
    let x = 41u32;
    assert_eq!(unsafe { instrumented::read_unsafe(&x) }, unsafe {
        plain::read_unsafe(&x)
    });
    assert_eq!(
        instrumented::generic_const([1, 2, 3]),
        plain::generic_const([1, 2, 3])
    );
}

#[test]
fn thousands_of_nested_groups_come_back_whole() {
    assert_eq!(quillow_e2e::deep::deeply_nested(), quillow_e2e::deep::DEPTH);
}

#[test]
fn functions_made_by_macro_rules() {
    assert_eq!(instrumented::add_u8(2, 3), plain::add_u8(2, 3));
    assert_eq!(instrumented::add_f32(0.25, 0.5), plain::add_f32(0.25, 0.5));
    assert_eq!(instrumented::add_i64(-5, 8), plain::add_i64(-5, 8));
    assert_eq!(instrumented::add_i64(-5, 8), 1);
    assert_eq!(instrumented::sub_literal(), plain::sub_literal());
    assert_eq!(instrumented::sub_literal(), (-1, -2.5));
    assert_eq!(instrumented::Counter(4).get(), plain::Counter(4).get());
}

#[test]
fn parameters_under_cfg() {
    assert_eq!(
        instrumented::conditional_params(1, 2),
        plain::conditional_params(1, 2)
    );
}

struct NoopWaker;
impl Wake for NoopWaker {
    fn wake(self: Arc<Self>) {}
}

fn block_on<F: Future>(f: F) -> F::Output {
    let waker = Waker::from(Arc::new(NoopWaker));
    let mut cx = Context::from_waker(&waker);
    let mut f = Box::pin(f);
    loop {
        if let Poll::Ready(v) = Pin::as_mut(&mut f).poll(&mut cx) {
            return v;
        }
    }
}

#[test]
fn async_functions() {
    assert_eq!(
        block_on(instrumented::async_double(21)),
        block_on(plain::async_double(21))
    );
    assert_eq!(
        block_on(instrumented::ready_later()),
        block_on(plain::ready_later())
    );
}

#[cfg(quillow_modern_rust)]
#[test]
fn c_strings_labeled_blocks_and_let_else() {
    use quillow_e2e::{instrumented_modern as i, plain_modern as p};
    assert_eq!(i::c_strings(), p::c_strings());
    for words in [&["a", "bc"][..], &["a", "long", "longer"][..]] {
        assert_eq!(i::first_long_word(words), p::first_long_word(words));
    }
}
