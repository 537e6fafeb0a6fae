// borewise-convert: converts well logs into text tables from the command line.

#include <string>
#include <vector>

#include "Cli.h"

int main(int argc, char** argv) {
    return bw::cli::RunCli(std::vector<std::string>(argv, argv + argc));
}
