-- Content languages offered by the profile page, and the eight store templates (their catalogue
-- documents follow in the next files).

INSERT INTO public.languages (code, name, native_name, flag_emoji, sort_order) VALUES
  ('en-US', 'English', 'English', '🇺🇸', 1),
  ('zh-CN', 'Chinese (Simplified)', '简体中文', '🇨🇳', 2),
  ('fr-FR', 'French', 'Français', '🇫🇷', 3),
  ('es-ES', 'Spanish', 'Español', '🇪🇸', 4),
  ('de-DE', 'German', 'Deutsch', '🇩🇪', 5),
  ('it-IT', 'Italian', 'Italiano', '🇮🇹', 6),
  ('pt-BR', 'Portuguese (Brazil)', 'Português (Brasil)', '🇧🇷', 7),
  ('ja-JP', 'Japanese', '日本語', '🇯🇵', 8),
  ('ko-KR', 'Korean', '한국어', '🇰🇷', 9),
  ('zh-TW', 'Chinese (Traditional)', '繁體中文', '🇹🇼', 10),
  ('vi-VN', 'Vietnamese', 'Tiếng Việt', '🇻🇳', 11),
  ('th-TH', 'Thai', 'ไทย', '🇹🇭', 12);

-- Listed newest first by the initialisation page, so the first template carries the latest date.
INSERT INTO public.merchant_templates (id, name, description, created_at) VALUES
  ('e1b10000-0000-4000-a000-000000000001', 'Fast Food (QSR)', 'Focused on speed, convenience, and low cost. Customers usually order at a counter or drive-thru. It represents the most accessible tier of dining.', '2026-01-01 00:08:00+00'),
  ('e1b10000-0000-4000-a000-000000000002', 'Fast Casual', 'A hybrid between fast food and casual dining. It offers higher-quality ingredients and more customization than fast food, but without full table service.', '2026-01-01 00:07:00+00'),
  ('e1b10000-0000-4000-a000-000000000003', 'Casual Dining', 'Full-service restaurants with a relaxed atmosphere. These are often family-friendly chains or local spots where you sit down and are served by a waiter.', '2026-01-01 00:06:00+00'),
  ('e1b10000-0000-4000-a000-000000000004', 'Diners & Breakfast', 'Iconic American eateries often featuring retro decor, booths, and all-day breakfast menus. They are known for comfort food and bottomless coffee.', '2026-01-01 00:05:00+00'),
  ('e1b10000-0000-4000-a000-000000000005', 'Steakhouse', 'Upscale or casual-upscale restaurants specializing in high-quality beef cuts and classic side dishes. A place for celebration and business.', '2026-01-01 00:04:00+00'),
  ('e1b10000-0000-4000-a000-000000000006', 'Pubs & Gastropubs', 'Establishments that focus on a wide selection of beers and pub grub. Gastropubs tend to offer more elevated, chef-driven versions of classic bar food.', '2026-01-01 00:03:00+00'),
  ('e1b10000-0000-4000-a000-000000000007', 'BBQ Joints', 'Specializing in slow-cooked, smoked meats. Styles vary significantly by region (e.g., Texas, Memphis, Kansas City, or Carolina).', '2026-01-01 00:02:00+00'),
  ('e1b10000-0000-4000-a000-000000000008', 'Fine Dining', 'High-end restaurants offering an upscale atmosphere, formal service, and gourmet cuisine. Often features multi-course tasting menus.', '2026-01-01 00:01:00+00');
