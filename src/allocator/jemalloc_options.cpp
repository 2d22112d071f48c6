// jemalloc reads its options from this symbol of the program when it starts.
//
// A load touches hundreds of megabytes of freshly allocated memory (the messages, their texts,
// the search index), and on Linux each 4 KiB page costs a page fault on first touch: in a
// virtual machine that alone outweighs the scan and the parse. Backing the heap with
// transparent huge pages (2 MiB) takes 512 times fewer faults; the kernel's own setting then
// only needs to allow them on request ("madvise", the usual default).
//
// One arena for all threads: a load's stages run on different threads one after the other, and
// with an arena per thread the memory that the scan's threads free (the batches, the growing
// candidate list) stays behind in theirs while the parse's threads take fresh pages. Each
// thread's cache still serves the small allocations without taking the arena's lock.
//
// Large blocks (above 8 MiB: a load's lists of messages and of records, its sort order) come
// from that arena too, instead of jemalloc's separate arena for them, which hands each back to
// the system as soon as it is freed. Kept, the pages of the records that the parse lets go of
// take the transactions made next, and a reload finds the previous load's pages instead of
// faulting in fresh ones.
extern "C" {
extern const char *malloc_conf;
const char *malloc_conf = "thp:always,metadata_thp:auto,narenas:1,oversize_threshold:0";
}
