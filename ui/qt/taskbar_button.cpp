/*
 * Reads and changes a window's _NET_WM_STATE list over Qt's own X11 connection. Each request is
 * followed by a wait for its reply, and a failed reply turns into an empty value: no atom, no
 * states or no root window. Without an X11 connection, or in a build without XCB, the setter does
 * nothing and the query answers false.
 */
#include "ui/qt/taskbar_button.h"

#include <QGuiApplication>
#include <QWidget>

#if defined(KORDEX_WITH_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>
#endif

namespace ui::qt {

#if defined(KORDEX_WITH_XCB)
namespace {

struct FreeReply {
    // NOLINTNEXTLINE(cppcoreguidelines-no-malloc): xcb hands out its replies from malloc
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, FreeReply>;

// The interface is null when the application runs on another platform, such as Wayland. The
// connection belongs to Qt and must not be closed here.
xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 == nullptr ? nullptr : x11->connection();
}

// The 0 lets the server create a name it does not know yet, so XCB_ATOM_NONE comes back only when
// the request itself fails.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const ReplyPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply == nullptr ? xcb_atom_t{XCB_ATOM_NONE} : reply->atom;
}

std::vector<xcb_atom_t> states(xcb_connection_t* connection, xcb_window_t window,
                               xcb_atom_t state) {
    const ReplyPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024),
        nullptr));
    std::vector<xcb_atom_t> atoms;
    // A window without the property answers with type None and gives an empty list. The value's
    // length is in bytes, so 8 bytes are 2 atoms.
    if (reply != nullptr && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const std::span<const xcb_atom_t> values(
            static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) /
                sizeof(xcb_atom_t));
        atoms.assign(values.begin(), values.end());
    }
    return atoms;
}

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window) {
    const ReplyPointer<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    return reply == nullptr ? xcb_window_t{XCB_WINDOW_NONE} : reply->root;
}

}  // namespace

void setTaskbarButton(QWidget* window, bool shown) {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) {
        return;
    }
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) {
        return;
    }
    std::vector<xcb_atom_t> atoms = states(connection, id, state);
    // The property is replaced as a whole below, so the other states have to be read and written
    // back with it. Erasing first keeps a repeated call from adding the atom twice.
    std::erase(atoms, skip);
    if (!shown) {
        atoms.push_back(skip);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
    if (window->isVisible()) {
        // A mapped window's state belongs to the window manager: ask it.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = state;
        message.data.data32[0] = shown ? 0 : 1;  // _NET_WM_STATE_REMOVE or _NET_WM_STATE_ADD
        message.data.data32[1] = skip;
        // data32[2] stays zero, which tells the window manager that there is no second state to
        // change.
        message.data.data32[3] = 1;  // from an application
        xcb_send_event(
            connection, 0, rootOf(connection, id),
            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): xcb takes bytes
            reinterpret_cast<const char*>(&message));
    }
    // xcb only queues requests; the flush sends them now.
    xcb_flush(connection);
}

bool skipsTaskbar(const QWidget* window) {
    xcb_connection_t* connection = x11Connection();
    // winId() would create a native window for a widget that has none, so a query must stop before
    // it.
    if (connection == nullptr || window->windowHandle() == nullptr) {
        return false;
    }
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    const std::vector<xcb_atom_t> atoms =
        states(connection, static_cast<xcb_window_t>(window->winId()), state);
    return std::find(atoms.begin(), atoms.end(), skip) != atoms.end();
}

#else

void setTaskbarButton(QWidget* /*window*/, bool /*shown*/) {}

bool skipsTaskbar(const QWidget* /*window*/) {
    return false;
}

#endif

}  // namespace ui::qt
