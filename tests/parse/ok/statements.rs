fn statements() {
    ;
    let x;
    let y: u8;
    #[allow(unused)] let z = 1;
    struct Local;
    impl Local { fn method(&self) {} }
    fn nested() -> u8 { 1 }
    use std::mem;
    const N: usize = 2;
    m!(a);
    m! { b }
    m![c].len();
    if c {} else {}
    match x {}.foo();
    loop {}
    { inner }
    #[attr] async move {}.await;
    x
}
