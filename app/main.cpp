#include "app/src/main.hpp"

int main(int argc, char** argv) { return quellmoor_vantorel::main(argc, argv); }
