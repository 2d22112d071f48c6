// jemalloc reads its options from this symbol of the program when it starts.
//
// A load touches hundreds of megabytes of freshly allocated memory (the messages, their texts,
// the search index), and on Linux each 4 KiB page costs a page fault on first touch: in a
// virtual machine that alone outweighs the scan and the parse. Backing the heap with
// transparent huge pages (2 MiB) takes 512 times fewer faults; the kernel's own setting then
// only needs to allow them on request ("madvise", the usual default).
extern "C" {
extern const char *malloc_conf;
const char *malloc_conf = "thp:always,metadata_thp:auto";
}
