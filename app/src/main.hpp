#pragma once

namespace quellmoor_vantorel {

// The program's entry: parses the command line, runs the chosen road and
// answers the process's exit status.
int main(int argc, char** argv);

}  // namespace quellmoor_vantorel
