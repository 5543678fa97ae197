// The shared-memory image calls of the Xlib subset. The Windows layer
// offers them on segments within the process: an image put this way is read
// when the window's content is next needed, as an X server reads a shared
// segment while the client goes on, and a ShmCompletion (from
// XShmGetEventBase) reports it drawn when asked for. The display-less
// subset has no server to share with, says so, has no events to give (-1),
// and fails the other calls without effect.
#pragma once

#include <X11/Xlib.h>

typedef unsigned long ShmSeg;

// The event a server sends when it has drawn a shared image, counted from
// XShmGetEventBase.
#define ShmCompletion 0

typedef struct {
    ShmSeg shmseg;
    int shmid;
    char* shmaddr;
    Bool readOnly;
} XShmSegmentInfo;

#ifdef __cplusplus
extern "C" {
#endif

Bool XShmQueryExtension(Display* display);
int XShmGetEventBase(Display* display);
XImage* XShmCreateImage(Display* display, Visual* visual, unsigned int depth, int format, char* data,
                        XShmSegmentInfo* shminfo, unsigned int width, unsigned int height);
Bool XShmAttach(Display* display, XShmSegmentInfo* shminfo);
Bool XShmDetach(Display* display, XShmSegmentInfo* shminfo);
Bool XShmPutImage(Display* display, Drawable d, GC gc, XImage* image, int src_x, int src_y,
                  int dst_x, int dst_y, unsigned int width, unsigned int height, Bool send_event);

#ifdef __cplusplus
}
#endif
