// SPDX-License-Identifier: GPL-3.0-or-later
// cursor: warp the pointer to (x,y) [if given] and print whether the cursor image there is blank.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <stdio.h>
#include <stdlib.h>
int main(int argc, char** argv) {
    Display* d = XOpenDisplay(NULL);
    if (!d) return 1;
    if (argc > 2) { XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, atoi(argv[1]), atoi(argv[2])); XSync(d, False); }
    XFixesCursorImage* c = XFixesGetCursorImage(d);
    int opaque = 0;
    for (int i = 0; i < c->width * c->height; ++i) opaque += (c->pixels[i] >> 24) != 0;
    printf("cursor %dx%d opaque_pixels %d\n", c->width, c->height, opaque);
    return 0;
}
