fn f(x: Vec<u8) {}
