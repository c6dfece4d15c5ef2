# Prints the memo texts of a dBASE table as Perl's XBase reads them, which
# takes the block size and the version from the memo file's header: per
# record "R n", the text's length and the text's bytes.
use strict;
use warnings;
use XBase;

my $table = XBase->new($ARGV[0]) or die XBase->errstr;
for my $i (0 .. $table->last_record) {
  my ($deleted, $text) = $table->get_record($i, $ARGV[1]);
  $text = '' unless defined $text;
  print "R ", $i + 1, " ", length($text), "\n", $text, "\n";
}
