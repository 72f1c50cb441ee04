#pragma once

// The mixed-script paragraphs the text benchmarks shape and break: Latin,
// Arabic, Hebrew, Devanagari, Thai and Japanese.

#include <string>
#include <vector>

namespace bench {

inline const std::vector<std::string>& sample_paragraphs() {
  static const std::vector<std::string> texts = {
      "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs, then "
      "sphinx of black quartz, judge my vow; how vexingly quick daft zebras jump!",
      "مرحبا بالعالم، هذه فقرة قصيرة باللغة العربية لاختبار التشكيل وكسر الأسطر في المحرك",
      "שלום עולם, זוהי פסקה קצרה בעברית כדי לבדוק את העיצוב ואת שבירת השורות",
      "नमस्ते दुनिया, यह पाठ इंजन की जाँच के लिए हिंदी में एक छोटा अनुच्छेद है",
      "สวัสดีชาวโลก นี่คือย่อหน้าสั้นๆ ภาษาไทยสำหรับทดสอบการจัดรูปแบบข้อความ",
      "日本語のテキストを使って、行の折り返しと文字の配置を確かめるための短い段落です。",
  };
  return texts;
}

}  // namespace bench
