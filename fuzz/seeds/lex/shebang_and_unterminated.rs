#!/usr/bin/env run
#![allow(dead_code)]
﻿ fn main() { let x = "unterminated
