fn expressions() {
    a = b + c * d - e / f % g;
    x <<= y >> z << 1;
    p || q && r == s && t != u && v < w || x >= y;
    m & n | o ^ k;
    let r = (0..10, ..5, 3.., ..=9, 1..=2, ..);
    let c = &raw const x as *const u8 as usize;
    let d = &mut *y;
    let e = -!x?;
    let f = x?.await?.field.0.method::<u8>(1, 2)[3];
    let g = S { a, b: 1, ..Default::default() };
    let h = (1,);
    let i = [0u8; 16];
    let j = [1, 2, 3];
    let k = ();
    let l = (x);
    let m = |a, b: u8| -> u8 { a + b };
    let n = async move |x| x;
    let o = move || {};
    let q = for<'a> |x: &'a u8| x;
    let s = async { 1 };
    let t = unsafe { 2 };
    let u = const { 3 };
    let v = 'outer: loop { break 'outer 1; };
    let w = 'blk: { break 'blk 2 };
    let x = if a { 1 } else if let Some(y) = b && c { 2 } else { 3 };
    let y = match v { 0 | 1 if w => 0, Some(ref mut z) => 1, _ => { 2 } };
    while let Some(top) = stack.pop() { continue; }
    for item in items.iter().map(|x| x * 2) { return; }
    let z = vec![1, 2].len() + m!{};
    let _ = <Vec<u8> as IntoIterator>::into_iter(v);
    let _ = c"c string" == b"bytes";
    _ = f();
    (a, b) = (b, a);
    return x;
}
