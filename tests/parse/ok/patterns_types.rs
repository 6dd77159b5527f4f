fn patterns(
    (a, b): (u8, u16),
    Point { x, y: (c, d), .. }: Point,
    &mut e: &mut [u8],
    Wrapper(inner, ..): Wrapper<'_, dyn Send + Sync>,
    [first, rest @ ..]: [u8; 4],
    f: fn(u8, ...) -> !,
    g: unsafe extern "C" fn(*mut u8) -> *const u8,
    h: impl Iterator<Item = u8> + 'static,
    i: &'a (dyn for<'b> Fn(&'b u8) -> bool + Send),
    j: <T as Trait>::Assoc<'a, 3, { N }>,
    k: _,
    l: m!(u8),
    m: Box<dyn Fn(u8) -> u8>,
    n: Vec<T, Item: Clone>,
) {
    match v {
        -1 | 0..=9 | 10..20 | 'a'..='z' | ..=-5 => {}
        E::A | E::B(_) | E::C { x: 1, .. } => {}
        ref r @ Some(_) => {}
        ::std::option::Option::None => {}
        <T>::CONST => {}
        m!() => {}
        (p) => {}
        [.., last] => {}
        &&q => {}
        true | false => {}
        "str" => {}
    }
    let Some(x) = o else { return };
}
