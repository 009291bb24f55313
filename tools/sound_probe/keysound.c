// SPDX-License-Identifier: GPL-3.0-or-later
// keysound: press a key N times in the X window (XTest) and time, for each press, the first loud
// sample recorded from a PulseAudio source (a null sink's monitor), on the monotonic clock.
// Also: `gaps SECONDS`: record and count dropouts (abrupt cuts to exact silence inside sound).
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <math.h>
#include <pulse/simple.h>
#include <pulse/error.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) { struct timespec t; clock_gettime(CLOCK_MONOTONIC, &t); return t.tv_sec * 1e3 + t.tv_nsec / 1e6; }
enum { Rate = 48000, Chunk = 48 };  // 1 ms reads
static pa_simple* rec;
// Reads one chunk; returns the monotonic time of its first sample.
static double read_chunk(short* buf) {
    int err;
    if (pa_simple_read(rec, buf, Chunk * 2, &err) < 0) { fprintf(stderr, "read: %s\n", pa_strerror(err)); exit(1); }
    double t = now_ms();
    pa_usec_t lat = pa_simple_get_latency(rec, &err);
    return t - lat / 1000.0 - Chunk * 1000.0 / Rate;
}
int cmp(const void* a, const void* b) { double x = *(double*)a, y = *(double*)b; return x < y ? -1 : x > y; }
int main(int argc, char** argv) {
    pa_sample_spec ss = {PA_SAMPLE_S16LE, Rate, 1};
    pa_buffer_attr ba = {(uint32_t)-1, (uint32_t)-1, (uint32_t)-1, (uint32_t)-1, Chunk * 2};
    int err;
    rec = pa_simple_new(NULL, "keysound", PA_STREAM_RECORD, "null.monitor", "rec", &ss, NULL, &ba, &err);
    if (!rec) { fprintf(stderr, "pa: %s\n", pa_strerror(err)); return 1; }
    short buf[Chunk];
    if (!strcmp(argv[1], "gaps")) {
        double secs = atof(argv[2]);
        long total = (long)(secs * Rate), n = 0, zeros = 0, gaps = 0, loud = 0; short prev = 0; int loud_before = 0;
        int heard = 0;  // the zeros a recording starts with come before the monitor has anything
        while (n < total) {
            read_chunk(buf);
            for (int i = 0; i < Chunk; ++i, ++n) {
                short s = buf[i];
                loud += abs(s) > 3000;
                if (s == 0) { if (zeros == 0) loud_before = abs(prev) > 3000; ++zeros; }
                else {
                    // a run of exact zeros of 1 ms or more, cut into or out of at full level
                    if (heard && zeros >= Rate / 1000 && (loud_before || abs(s) > 3000)) { ++gaps; fprintf(stderr, "gap %.1f ms at %.3f s mono %.1f\n", zeros * 1000.0 / Rate, (double)n / Rate, now_ms()); }
                    zeros = 0;
                    heard = 1;
                }
                prev = s;
            }
        }
        printf("dropouts %ld in %.0f s (%.1f s of it loud)\n", gaps, secs, (double)loud / Rate);
        return 0;
    }
    // keys N KEYSYM
    Display* d = XOpenDisplay(NULL);
    int presses = atoi(argv[2]);
    KeyCode kc = XKeysymToKeycode(d, XStringToKeysym(argv[3]));
    double gap_ms = argc > 4 ? atof(argv[4]) : 1500;
    double* lat = calloc(presses, sizeof(double));
    int got = 0;
    for (int p = 0; p < presses; ++p) {
        // silence for 300 ms first
        double quiet_since = now_ms();
        while (now_ms() - quiet_since < 300) { read_chunk(buf); for (int i = 0; i < Chunk; ++i) if (abs(buf[i]) > 1000) quiet_since = now_ms(); }
        XTestFakeKeyEvent(d, kc, True, 0); XSync(d, False);
        double t0 = now_ms();
        double found = -1; int up = 0;
        while (now_ms() - t0 < 1000 && found < 0) {
            double t = read_chunk(buf);
            if (!up && now_ms() - t0 > 40) { XTestFakeKeyEvent(d, kc, False, 0); XSync(d, False); up = 1; }
            for (int i = 0; i < Chunk; ++i) if (abs(buf[i]) > 1000) { found = t + i * 1000.0 / Rate - t0; break; }
        }
        if (!up) { XTestFakeKeyEvent(d, kc, False, 0); XSync(d, False); }
        if (found >= 0) lat[got++] = found;
        double wait_until = now_ms() + gap_ms;
        while (now_ms() < wait_until) read_chunk(buf);
    }
    qsort(lat, got, sizeof(double), cmp);
    printf("presses %d heard %d median_ms %.1f max_ms %.1f min_ms %.1f all:", presses, got, got ? lat[got / 2] : -1, got ? lat[got - 1] : -1, got ? lat[0] : -1);
    for (int i = 0; i < got; ++i) printf(" %.1f", lat[i]);
    printf("\n");
    return 0;
}
