#pragma once

class QWidget;

// Has a screen reader read `control`, which has the focus, anew, as after a change of its description:
// it reads neither that change nor a focus told again where it is. The focus is told to be on `around`,
// then, a moment later, back on `control`; Orca drops a focus event that another follows within its
// own round of events.
void ReadFocusedAgain(QWidget& control, QWidget& around);
