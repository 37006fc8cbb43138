#pragma once

#include <string>

// A screen of mixed colours, bold runs and box characters, for the view benchmarks.
inline std::string busyScreen(int cols, int rows) {
    std::string text;
    for (int row = 0; row < rows; ++row) {
        text += "\x1b[" + std::to_string(row + 1) + ";1H";
        for (int col = 0; col < cols; ++col) {
            if (col % 10 == 0) {
                text += "\x1b[" + std::to_string(31 + (row + col / 10) % 7) + ";" +
                        std::to_string(40 + (row + col) % 8) + (col % 20 == 0 ? ";1m" : "m");
            }
            text += col % 40 == 39 ? "\u2502" : std::string(1, static_cast<char>('a' + col % 26));
        }
    }
    return text + "\x1b[0m";
}
