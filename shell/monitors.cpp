// Which monitor of a desktop with several the game belongs on: a choice
// over plain rectangles, so that every layout can be tried without a server.
#include "shell/x11.h"

static bool holds_point(const MonitorRect &m, int x, int y)
{
    return x >= m.x && y >= m.y && x - m.x < m.w && y - m.y < m.h;
}

static long long overlap(const MonitorRect &a, const MonitorRect &b)
{
    const int left = a.x > b.x ? a.x : b.x;
    const int top = a.y > b.y ? a.y : b.y;
    const long long right = a.x + static_cast<long long>(a.w) < b.x + static_cast<long long>(b.w)
                                ? a.x + static_cast<long long>(a.w)
                                : b.x + static_cast<long long>(b.w);
    const long long bottom = a.y + static_cast<long long>(a.h) < b.y + static_cast<long long>(b.h)
                                 ? a.y + static_cast<long long>(a.h)
                                 : b.y + static_cast<long long>(b.h);
    if (right <= left || bottom <= top)
        return 0;
    return (right - left) * (bottom - top);
}

int choose_monitor(const MonitorLayout &layout, const MonitorRect *window, ScreenSpot pointer)
{
    const int count = layout.count < 0 ? 0 : layout.count > MAX_MONITORS ? MAX_MONITORS : layout.count;
    if (count <= 1)
        return 0;
    if (window && window->w > 0 && window->h > 0) {
        // The centre first: a window that straddles a seam belongs where most
        // of the player's attention is, and that is also what window managers
        // take for "the window's monitor".
        const int cx = window->x + window->w / 2;
        const int cy = window->y + window->h / 2;
        for (int i = 0; i < count; ++i)
            if (holds_point(layout.rects[i], cx, cy))
                return i;
        int best = -1;
        long long most = 0;
        for (int i = 0; i < count; ++i) {
            const long long a = overlap(layout.rects[i], *window);
            if (a > most) {
                most = a;
                best = i;
            }
        }
        if (best >= 0)
            return best;
    }
    // No window to go by. The desktop's own word first: under Xwayland the X
    // server knows the pointer only while it is over an X window, so at the
    // first start its place may be old.
    if (layout.primary >= 0 && layout.primary < count)
        return layout.primary;
    if (pointer.known)
        for (int i = 0; i < count; ++i)
            if (holds_point(layout.rects[i], pointer.x, pointer.y))
                return i;
    return 0;
}
