// A body that does not parse is emitted as written, wrapped like any other, for the compiler to
// report.
#[instrument(level = 2)]
fn broken(a: i32) -> i32 {
    #![allow(unused)]
    let = a;
}

// A const fn whose body does not parse is not refused: it takes the lenient path.
#[instrument]
const fn also_broken() { let = ; }
