// Syntax of unstable features and of older compilers, as the standard library's sources use it.
fn unstable() {
    let t = try { x? };
    let g = static || { yield 1; };
    let b = box 5;
    let box inner = b;
    let const { 1 } = x;
    do yeet 1;
    become f();
}
fn old(x: Box<for<'a> Trait<'a>>, y: &(?Sized + 'static)) {}
