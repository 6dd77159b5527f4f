//! A small program using `#[instrument]`: `bash scripts/demo.sh`, or
//! `QUILLOW_LOG=debug cargo run -p quillow-e2e --example hello`.
//!
//! The console subscriber prints each event with the spans it happened in: here, the spans that
//! `#[instrument]` opens around `greet` and `fibonacci`.

use quillow::instrument;

#[instrument]
fn greet(name: &str, times: usize) -> String {
    let mut words = Vec::new();
    for i in 0..times {
        words.push(format!("hello #{} to {}", i + 1, name));
    }
    quillow::info!(count = words.len(), "greeted");
    words.join(", ")
}

#[instrument(level = "debug", ret)]
fn fibonacci(n: u64) -> u64 {
    if n < 2 {
        n
    } else {
        fibonacci(n - 1) + fibonacci(n - 2)
    }
}

fn main() {
    quillow::console::init();
    println!("{}", greet("world", 2));
    println!("fibonacci(5) = {}", fibonacci(5));
}
