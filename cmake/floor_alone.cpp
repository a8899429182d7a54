// Linked with every object of one floor and the floors below it, and with
// nothing above: a floor that uses one above it fails to link.
int main() { return 0; }
