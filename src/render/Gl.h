#pragma once

// OpenGL ES 3.0, the one GL the renderer calls: the same calls run in
// WebGL 2. Nothing of desktop GL is used.
#include <GLES3/gl3.h>
