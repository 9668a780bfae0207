// Watches a program open a file through its dialog, from outside, on an X display:
//   noblock_probe WINDOW PID X Y W H READY_FILE GO_FILE
// WINDOW is the program's main window, PID the program's process, and X Y W H a part of the main
// window (in its own pixels) where the text shows and no dialog lies. Once it watches, it creates
// READY_FILE; the caller then creates GO_FILE and at once accepts the open dialog, which already shows
// the file name: the open starts when GO_FILE shows up (some programs close their dialog only once the
// file is read, so its unmapping would start the clock late). Every 10 ms it sends the window a
// _NET_WM_PING (the window manager's "are you alive" message, which the program answers from its event
// loop), looks at the part of the window for the text's dark pixels, and reads the process's CPU time.
// It stops once the text has shown and the process has used no CPU for 1 s, and prints one JSON
// object:
//   longest_unanswered_ms  the longest time a ping waited for its answer (from before the open on)
//   first_screen_ms        from the open's start until text showed in the part watched
//   done_ms                until the text has shown and the process last used half a core or more over 100 ms before
//                          falling idle: the text is in and can be edited (CPU ticks of 10 ms)
//   peak_rss_bytes         the process's peak resident memory (VmHWM) at that point
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

// User and system CPU time of pid, in clock ticks.
long long CpuTicks(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && (fields >> field); ++i) {
        if (i == 14)
            utime = std::atoll(field.c_str());
        if (i == 15)
            stime = std::atoll(field.c_str());
    }
    return utime + stime;
}

long long PeakRssBytes(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atoll(line.c_str() + 6) * 1024;
    return -1;
}

// Dark pixels (text) in the part watched, over how many columns: the caret alone is one column.
bool ShowsText(xcb_connection_t* c, xcb_window_t window, int x, int y, int w, int h) {
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                      static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), ~0u),
        nullptr);
    if (image == nullptr)
        return false;
    const std::uint8_t* data = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    int columns = 0;
    if (length >= w * h * 4) {
        for (int col = 0; col < w; ++col) {
            for (int row = 0; row < h; ++row) {
                const std::uint8_t* p = data + (static_cast<std::ptrdiff_t>(row) * w + col) * 4;
                if (p[0] < 110 && p[1] < 110 && p[2] < 110) {
                    ++columns;
                    break;
                }
            }
        }
    }
    std::free(image);
    return columns >= 12;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 9) {
        std::fprintf(stderr, "usage: noblock_probe WINDOW PID X Y W H READY_FILE GO_FILE\n");
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    const long pid = std::atol(argv[2]);
    const int x = std::atoi(argv[3]);
    const int y = std::atoi(argv[4]);
    const int w = std::atoi(argv[5]);
    const int h = std::atoi(argv[6]);
    const std::filesystem::path go = argv[8];

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "noblock_probe: no X display\n");
        return 1;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = Atom(c, "_NET_WM_PING");
    // The answers go to the root window: Qt sends them for its structure, GTK for its substructure.
    const std::uint32_t rootMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootMask);
    xcb_flush(c);
    if (ShowsText(c, window, x, y, w, h))
        std::fprintf(stderr, "noblock_probe: note: the part watched shows dark pixels before the open\n");
    std::ofstream(argv[7]) << "ready\n";

    std::map<std::uint32_t, Clock::time_point> waiting; // ping number -> when sent
    std::uint32_t next = 1;
    double longest = 0;
    std::optional<Clock::time_point> start;
    std::optional<Clock::time_point> shown;
    Clock::time_point lastBusy = Clock::now();
    std::deque<long long> recent; // CPU ticks, one every 10 ms
    const Clock::time_point began = Clock::now();
    auto due = Clock::now();
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= due) {
            xcb_client_message_event_t e{};
            e.response_type = XCB_CLIENT_MESSAGE;
            e.format = 32;
            e.window = window;
            e.type = protocols;
            e.data.data32[0] = ping;
            e.data.data32[1] = next;
            e.data.data32[2] = window;
            waiting[next++] = now;
            xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
            xcb_flush(c);
            due += std::chrono::milliseconds(10);

            if (start && !shown && ShowsText(c, window, x, y, w, h))
                shown = now;
            const long long t = CpuTicks(pid);
            if (t < 0)
                break; // the process ended
            // Busy: half a core or more over the last 100 ms. Answering the pings alone costs a tick now
            // and then.
            recent.push_back(t);
            if (recent.size() > 11)
                recent.pop_front();
            if (recent.back() - recent.front() >= 5)
                lastBusy = now;
            if (start && shown && now - lastBusy > std::chrono::seconds(1))
                break;
            if (now - began > std::chrono::minutes(2)) {
                std::fprintf(stderr, "noblock_probe: gave up after 2 minutes\n");
                break;
            }
        }
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
            const std::uint8_t type = ev->response_type & 0x7F;
            if (type == XCB_CLIENT_MESSAGE) {
                const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(ev);
                if (m->type == protocols && m->data.data32[0] == ping && m->data.data32[2] == window) {
                    const auto it = waiting.find(m->data.data32[1]);
                    if (it != waiting.end()) {
                        longest = std::max(longest, Ms(Clock::now() - it->second));
                        waiting.erase(waiting.begin(), std::next(it));
                    }
                }
            }
            std::free(ev);
        }
        if (!start && std::filesystem::exists(go))
            start = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Pings still waiting have waited until now.
    const Clock::time_point end = Clock::now();
    if (!waiting.empty())
        longest = std::max(longest, Ms(end - waiting.begin()->second));
    const auto since = [&](const std::optional<Clock::time_point>& t) { return start && t ? Ms(*t - *start) : -1.0; };
    std::printf("{\"longest_unanswered_ms\": %.1f, \"first_screen_ms\": %.1f, \"done_ms\": %.1f, "
                "\"peak_rss_bytes\": %lld}\n",
                longest, since(shown), start && shown ? Ms(std::max(lastBusy, *shown) - *start) : -1.0,
                PeakRssBytes(pid));
    xcb_disconnect(c);
    return start && shown ? 0 : 1;
}
