async fn f<'a, T: ?Sized + Send, const N: usize>(x: &'a mut T, [a, b @ .., c]: [u8; N]) -> impl Future<Output = ()> + use<'a, T> where T: 'a {
    let Some(v) = g() else { return };
    if let Some(a) = x && let Ok(b) = y && a > b { 'l: loop { break 'l async move || { a?.await } } }
    let p = &raw const x; let c = const { 1 + 2 * 3 }; unsafe extern "C" { fn h(); }
    match v { 0..=9 | 10.. => {} S { a, .. } if a => (), _ => todo!() }
    #[unsafe(no_mangle)] static S: fn() = || -> u8 { 1 };
}
