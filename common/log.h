// The log module: one plain-text log file per deliverable, one line per event.
// Every line is appended, flushed and closed at once, so the file is complete
// after every call. Lines end with CR LF.
#pragma once

// Name and version written into the log header, e.g. "Tarnix v0.99999".
// Call before logStart; each deliverable sets its own.
void logSetProgram(const char* nameAndVersion);

// Starts the log afresh: truncates the file and writes the four header lines.
// A second call in the same run only logs "Wtf?!?!".
void logStart(const char* fileName);

// printf-style; the text is cut at 1023 characters. Dropped before logStart.
void logWrite(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the line "OK.".
void logOK();

// For tests: forgets that the log was started, as at program start.
void logResetForTest();
