// A line edit that shows a value the user cannot change looks so: read-only, on the window's
// background instead of the white of an edit; made writable again, it gets the usual look back.
#pragma once

class QLineEdit;

void SetReadOnlyEdit(QLineEdit* edit, bool readOnly);
