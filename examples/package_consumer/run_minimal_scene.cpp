// Runs the minimal example, built into the project's shared library
// minimal_scene with its main() named runMinimal.
int runMinimal(int argc, char** argv);

int main(int argc, char** argv) {
    return runMinimal(argc, argv);
}
