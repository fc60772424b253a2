/* A drag source for the end-to-end tests: drags files onto the X window
 * under a root position with the XDND protocol (version 5), as a file
 * manager does, and tells what the target answered.
 *
 *   xdnd-drag X Y FILE...
 *
 * It owns XdndSelection, sends XdndEnter (type text/uri-list) and
 * XdndPosition to the XdndAware window under (X, Y), waits for XdndStatus,
 * sends XdndDrop, hands over the file:// URIs of the files when the target
 * asks for the selection, and waits for XdndFinished. Prints "accepted" or
 * "refused" and exits 0 once the target has finished; exits 1 when it stays
 * silent for 30 seconds. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

static Display *display;
static Window source;
static Atom aware, selection, enter, position, status, drop, finished, leave, actionCopy, uriList;

/* The innermost XdndAware window under (x, y). In Wine's virtual desktop the
 * desktop window is XdndAware too, but a drop there is taken by the desktop's
 * process; each program's own windows lie inside it. */
static Window targetAt(int x, int y)
{
    Window window = DefaultRootWindow(display), child = None, found = None;
    int wx, wy;
    while (XTranslateCoordinates(display, DefaultRootWindow(display), window, x, y, &wx, &wy, &child) &&
           child != None) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = NULL;
        window = child;
        if (XGetWindowProperty(display, window, aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after,
                               &data) == Success && data) {
            XFree(data);
            if (count == 1)
                found = window;
        }
    }
    return found;
}

static void sendMessage(Window target, Atom type, long l1, long l2, long l3, long l4)
{
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)source;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

/* Percent-encodes everything but unreserved characters and slashes. */
static void appendUri(char *list, size_t size, const char *path)
{
    static const char hex[] = "0123456789ABCDEF";
    size_t at = strlen(list);
    at += (size_t)snprintf(list + at, size - at, "file://");
    for (const unsigned char *p = (const unsigned char *)path; *p && at + 4 < size; ++p) {
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ||
            strchr("/-._~", *p)) {
            list[at++] = (char)*p;
        } else {
            list[at++] = '%';
            list[at++] = hex[*p >> 4];
            list[at++] = hex[*p & 15];
        }
    }
    if (at + 3 < size) {
        list[at++] = '\r';
        list[at++] = '\n';
    }
    list[at] = '\0';
}

static void answerRequest(const XSelectionRequestEvent *request, const char *uris)
{
    XEvent reply;
    memset(&reply, 0, sizeof reply);
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request->requestor;
    reply.xselection.selection = request->selection;
    reply.xselection.target = request->target;
    reply.xselection.time = request->time;
    reply.xselection.property = None;
    if (request->target == uriList) {
        Atom property = request->property != None ? request->property : request->target;
        XChangeProperty(display, request->requestor, property, uriList, 8, PropModeReplace,
                        (const unsigned char *)uris, (int)strlen(uris));
        reply.xselection.property = property;
    }
    XSendEvent(display, request->requestor, False, NoEventMask, &reply);
    XFlush(display);
}

/* The next event, or 0 after 30 seconds without one. */
static int nextEvent(XEvent *event)
{
    const time_t deadline = time(NULL) + 30;
    while (!XPending(display)) {
        const int fd = ConnectionNumber(display);
        fd_set ready;
        struct timeval wait = {1, 0};
        FD_ZERO(&ready);
        FD_SET(fd, &ready);
        select(fd + 1, &ready, NULL, NULL, &wait);
        if (time(NULL) > deadline)
            return 0;
    }
    XNextEvent(display, event);
    return 1;
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: xdnd-drag X Y FILE...\n");
        return 2;
    }
    const int x = atoi(argv[1]), y = atoi(argv[2]);
    display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "no X display\n");
        return 2;
    }
    aware = XInternAtom(display, "XdndAware", False);
    selection = XInternAtom(display, "XdndSelection", False);
    enter = XInternAtom(display, "XdndEnter", False);
    position = XInternAtom(display, "XdndPosition", False);
    status = XInternAtom(display, "XdndStatus", False);
    drop = XInternAtom(display, "XdndDrop", False);
    finished = XInternAtom(display, "XdndFinished", False);
    leave = XInternAtom(display, "XdndLeave", False);
    actionCopy = XInternAtom(display, "XdndActionCopy", False);
    uriList = XInternAtom(display, "text/uri-list", False);

    static char uris[1 << 16];
    for (int i = 3; i < argc; ++i)
        appendUri(uris, sizeof uris, argv[i]);

    source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, selection, source, CurrentTime);
    const Window target = targetAt(x, y);
    if (target == None) {
        fprintf(stderr, "no XdndAware window at %d,%d\n", x, y);
        return 1;
    }
    sendMessage(target, enter, 5L << 24, (long)uriList, None, None);
    sendMessage(target, position, 0, ((long)x << 16) | y, CurrentTime, (long)actionCopy);

    int accepted = -1;
    XEvent event;
    while (nextEvent(&event)) {
        if (event.type == SelectionRequest) {
            answerRequest(&event.xselectionrequest, uris);
        } else if (event.type == ClientMessage && event.xclient.message_type == status && accepted < 0) {
            accepted = (int)(event.xclient.data.l[1] & 1);
            if (accepted) {
                sendMessage(target, drop, 0, CurrentTime, None, None);
            } else {
                sendMessage(target, leave, 0, None, None, None);
                puts("refused");
                return 0;
            }
        } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
            puts("accepted");
            return 0;
        }
    }
    fprintf(stderr, "the target stayed silent\n");
    return 1;
}
