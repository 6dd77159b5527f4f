foo, bar(1), fields(a.b.c), ret(Debug), err(Display)
---
const unsafe extern "C" fn broken<T>(mut x: T, _: u8, ref y: &T) -> ! where T: Copy { this is not rust ++ ; }
