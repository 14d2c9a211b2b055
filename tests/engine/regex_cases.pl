#!/usr/bin/perl
# Produces the expected results of RegexTable.inc by running each operator string through
# perl itself. Operator strings with "k" run on the text decoded from CP932 and their
# results are encoded back. Run: perl tests/engine/regex_cases.pl > tests/engine/RegexTable.inc
use strict;
use warnings;
use utf8;
use Encode qw(encode decode);

# [kind, operator, target, limit]; texts are written as characters and stored as CP932.
my @cases = (
  ['m', 'm/(\d+)-(\d+)/', 'tel 03-1234 x'],
  ['m', '/abc/i', 'xABCx'],
  ['m', 'm#a(b)?c#', 'ac'],
  ['m', '/^b/m', "a\nb"],
  ['m', '/^b/', "a\nb"],
  ['m', '/a.b/s', "a\nb"],
  ['m', '/a.b/', "a\nb"],
  ['m', "/ a b # comment\n /x", 'ab'],
  ['m', '/x*/', 'abc'],
  ['m', '/z/', 'abc'],
  ['m', 'm{a\{2\}}', 'a{2}'],
  ['m', 'm|a\|b|', 'b'],
  ['m', '/b$/', "ab\n"],
  ['m', '/./', 'あい'],
  ['m', '/./k', 'あい'],
  ['m', '/(表)示/k', '表示する'],
  ['m', 'm/[ぁ-ん]+/k', '漢字ひらがなカナ'],
  ['m', '/ａ/ik', 'Ａ'],
  ['m', '/(?<=あ)い/k', 'あい'],
  ['s', 's/a/b/', 'aaa'],
  ['s', 's/a/b/g', 'aaa'],
  ['s', 's/x*/-/g', 'abc'],
  ['s', 's/a*/-/g', 'aaa'],
  ['s', 's/a*/-/g', 'baaac'],
  ['s', 's/\b/|/g', 'ab cd'],
  ['s', 's/(\w+) (\w+)/$2 $1/', 'hello world'],
  ['s', 's/(\d)/<${1}>/g', 'a1b2'],
  ['s', 's/b/[$&]/', 'abc'],
  ['s', 's/,/\t/g', 'a,b'],
  ['s', 's/,/\n/g', 'a,b'],
  ['s', 's/a/\\\\/g', 'xay'],
  ['s', 's/z/y/', 'abc'],
  ['s', 's{a}{b}g', 'aaa'],
  ['s', 's/\//|/g', 'a/b/c'],
  ['s', 's/^/> /mg', "a\nb"],
  ['s', 's/A/x/ig', 'aAa'],
  ['s', 's/(a)|b/[$1]/g', 'ab'],
  ['s', 's/表/裏/gk', '表示表'],
  ['s', 's/(.)/[$1]/gk', 'あいう'],
  ['s', 's/(.)/[$1]/g', 'あ'],
  ['s', 's/ー*/・/gk', 'あーーい'],
  ['s', 's/$/x/g', "a\n"],
  ['s', 's/^/x/g', ''],
  ['s', 's/(?<=a)/-/g', 'aab'],
  ['s', 's/./<$&>/gs', "a\nb"],
  ['p', '/,/', 'a,b,,c,,', 0],
  ['p', '/,/', 'a,b,,c,,', -1],
  ['p', '/,/', 'a,b,,c,,', 2],
  ['p', '/,/', 'a,b,,c,,', 5],
  ['p', '/,/', 'a,b,,c,,', 6],
  ['p', '/,/', ',a', 0],
  ['p', '//', 'abc', 0],
  ['p', '//', 'abc', 2],
  ['p', '/(,)/', 'a,b', 0],
  ['p', '/x*/', 'abc', 0],
  ['p', '/,/', '', 0],
  ['p', '/,/', 'abc', 0],
  ['p', '/^/', "a\nb\nc", 0],
  ['p', '/ /', ' a b', 0],
  ['p', '/(a)|b/', 'xayb', 0],
  ['p', '/,*/', 'a,,b', 0],
  ['p', '/\s*/', ' hi there ', 0],
  ['p', '//k', 'あいう', 0],
  ['p', '//', 'あ', 0],
  ['p', '/、/k', 'あ、い、う', 2],
  ['p', '/,/', 'a,b,c', 32],
  ['p', '/(a)(x)?/', '1a2', 0],
  ['p', '/b/', 'abc', 1],
  ['p', '//', '', 0],
  ['p', '/(,)/', 'a,b,', 0],
  ['p', '/(,)/', 'a,b,', -1],
  ['t', 'tr/a-z/A-Z/', 'hello'],
  ['t', 'tr/a-y/b-z/', 'hello'],
  ['t', 'tr/a-z//cd', 'hello world'],
  ['t', 'tr/a-c/xy/s', 'aabbccdd'],
  ['t', 'tr/a-c/xy/ds', 'aabbccdd'],
  ['t', 'tr/a-c/x/d', 'abcabc'],
  ['t', 'tr/a//', 'banana'],
  ['t', 'tr/a-z/_/c', 'a b!c'],
  ['t', 'tr/a-z/*/cs', 'a  b!!c'],
  ['t', 'tr/x/y/', 'abc'],
  ['t', 'tr/a\-z/123/', 'a-z'],
  ['t', 'tr/-a/+b/', '-a'],
  ['t', 'tr/\//|/', 'a/b'],
  ['t', 'tr/ぁ-ん/ァ-ン/k', 'ひらがなのみ、カナ'],
  ['t', 'tr/ａ-ｚ/a-z/k', 'ｈｅｌｌｏ'],
  ['t', 'tr/あ//dk', 'ああいあ'],
  ['t', 'tr/ー/ー/sk', 'あーーーい'],
  ['t', 'tr/\x82/X/', 'あ'],
  ['t', 'tr/a-z//d', 'a1b2'],
  ['t', 'tr/abc/AB/', 'aabbcc'],
  ['t', 'tr/aa/xy/', 'a'],
);

sub cstr {
  my ($bytes) = @_;
  my $out = '"';
  my $lastHex = 0;
  my %named = ("\n" => '\\n', "\t" => '\\t', '"' => '\\"', '\\' => '\\\\');
  for my $c (split //, $bytes) {
    my $o = ord $c;
    if (exists $named{$c}) {
      $out .= $named{$c};
      $lastHex = 0;
      next;
    }
    if ($o < 0x20 || $o >= 0x7F) {
      $out .= sprintf('\\x%02X', $o);
      $lastHex = 1;
      next;
    }
    $out .= '""' if $lastHex && $c =~ /[0-9A-Fa-f]/;
    $out .= $c;
    $lastHex = 0;
  }
  return $out . '"';
}

sub list { return '{' . join(', ', map { cstr($_) } @_) . '}' }

for my $case (@cases) {
  my ($kind, $op, $target, $limit) = @$case;
  my $opBytes = encode('cp932', $op);
  my $targetBytes = encode('cp932', $target);
  my ($perlOp, $kanji) = ($op, 0);
  if ($perlOp =~ s/k([a-z]*)$/$1/) { $kanji = 1; }
  # Without "k" perl sees the bytes.
  my $t = $kanji ? $target : $targetBytes;
  $perlOp = encode('cp932', $perlOp) unless $kanji;
  my $back = sub { my ($s) = @_; return $kanji ? encode('cp932', $s) : $s };
  if ($kind eq 'm') {
    no warnings 'uninitialized';
    my $code = 'my @g; if ($t =~ ' . $perlOp . ') { for my $i (0 .. $#+) { push @g, defined $-[$i] ? substr($t, $-[$i], $+[$i] - $-[$i]) : "" } } \@g';
    my $g = eval $code;
    die "$op: $@" if $@;
    my @g = map { $back->($_) } @$g;
    my $ok = @g ? 1 : 0;
    printf "{'m', %s, %s, 0, %d, %s, \"\"},\n", cstr($opBytes), cstr($targetBytes), $ok, list(@g);
  } elsif ($kind eq 's') {
    no warnings 'uninitialized';
    my $n = eval "\$t =~ $perlOp";
    die "$op: $@" if $@;
    printf "{'s', %s, %s, 0, %d, {}, %s},\n", cstr($opBytes), cstr($targetBytes), $n ? $n : 0, cstr($back->($t));
  } elsif ($kind eq 't') {
    my $n = eval "\$t =~ $perlOp";
    die "$op: $@" if $@;
    printf "{'t', %s, %s, 0, %d, {}, %s},\n", cstr($opBytes), cstr($targetBytes), $n, cstr($back->($t));
  } else {
    my @items = eval "split($perlOp, \$t, $limit)";
    die "$op: $@" if $@;
    printf "{'p', %s, %s, %d, 1, %s, \"\"},\n", cstr($opBytes), cstr($targetBytes), $limit,
      list(map { $back->(defined $_ ? $_ : '') } @items);
  }
}
