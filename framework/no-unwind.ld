/* Added to the linker's own script for the shipped programs: their unwind
   tables (from zlib and the runtime's objects) are dropped. Nothing in the
   programs unwinds, and without the runtime's start-up objects nothing
   registers the tables either. */
SECTIONS
{
  /DISCARD/ : { *(.eh_frame) *(.eh_frame.*) }
}
INSERT BEFORE .text;
