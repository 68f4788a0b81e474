#pragma once

/** Makes X errors harmless to a test process that opens windows, as they are to the program. */
void ignoreXErrors();
