// Events as the user interface hands them to the program, for scripting waits.
#pragma once

#include "platform/ui.h"

// Builds a ControlEvent for the given control and click kind; all other fields keep their
// defaults.
inline UiEvent controlEvent(int control, ClickKind click)
{
    UiEvent e;
    e.kind = UiEventKind::ControlEvent;
    e.control = control;
    e.click = click;
    return e;
}

inline UiEvent menuEvent(int id)
{
    UiEvent e;
    e.kind = UiEventKind::MenuEvent;
    e.menuId = id;
    return e;
}

inline UiEvent closeRequest()
{
    UiEvent e;
    e.kind = UiEventKind::CloseRequest;
    return e;
}

// Carries the dropped paths along with the control they were dropped on.
inline UiEvent dropEvent(int control, const std::vector<std::string>& paths)
{
    UiEvent e;
    e.kind = UiEventKind::DropEvent;
    e.control = control;
    e.paths = paths;
    return e;
}

// The source slot goes in control and the destination slot in target.
inline UiEvent slotDragEvent(int from, int to)
{
    UiEvent e;
    e.kind = UiEventKind::SlotDragEvent;
    e.control = from;
    e.target = to;
    return e;
}
