// The reference for the start-up benchmark: a program linked against the same libraries as kelvora that exits at
// once, so its time and memory are what loading those libraries costs.
int main() {
    return 0;
}
