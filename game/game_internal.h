// The game scene's input, for game/'s own files and their tests.
#pragma once

// The HeldKey bits the keyboard's Control and arrow keys and the controller
// (as last polled) hold now.
unsigned read_held_keys();
// The HeldKey bits a controller state stands for: the stick or pad turns and
// walks, the first button fires.
unsigned pad_held_keys(unsigned pad_held);
