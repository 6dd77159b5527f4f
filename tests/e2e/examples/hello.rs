//! A small program using `#[instrument]`: `cargo run -p quillow-e2e --example hello`.

use quillow::instrument;

#[instrument]
fn greet(name: &str, times: usize) -> String {
    let mut words = Vec::new();
    for i in 0..times {
        words.push(format!("hello #{} to {}", i + 1, name));
    }
    words.join(", ")
}

#[instrument(level = "debug")]
fn fibonacci(n: u64) -> u64 {
    if n < 2 {
        n
    } else {
        fibonacci(n - 1) + fibonacci(n - 2)
    }
}

fn main() {
    println!("{}", greet("world", 2));
    println!("fibonacci(20) = {}", fibonacci(20));
}
