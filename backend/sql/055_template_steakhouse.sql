-- Steakhouse: prime cuts by weight, classic sides and a serious wine list.
INSERT INTO private.merchant_template_content (template_id, content) VALUES ('e1b10000-0000-4000-a000-000000000005', $doc$
{
  "categories": [
    {"key": "starters", "name": "Starters & Raw Bar", "description": "Oysters, shrimp cocktail and more", "icon": "shrimp", "color": "#457B9D"},
    {"key": "steaks", "name": "Steaks", "description": "USDA Prime, dry-aged in house, broiled at 1,600°F", "icon": "beef", "color": "#9B2226"},
    {"key": "mains", "name": "From the Land & Sea", "description": "For guests not in the mood for steak", "icon": "fish", "color": "#005F73"},
    {"key": "sides", "name": "Sides to Share", "description": "Generous portions for the table", "icon": "carrot", "color": "#CA6702"},
    {"key": "desserts", "name": "Desserts", "description": "Classic finishes", "icon": "cake-slice", "color": "#7B2CBF"},
    {"key": "wine", "name": "Wine & Cocktails", "description": "Ask your server for the full list", "icon": "wine", "color": "#6A040F"}
  ],
  "modifier_groups": [
    {"key": "temperature", "name": "Temperature", "selection_type": "single", "required": true, "min": 1, "max": 1,
     "options": [["Rare", 0], ["Medium Rare", 0, true], ["Medium", 0], ["Medium Well", 0], ["Well Done", 0]]},
    {"key": "steak_enhance", "name": "Enhancements", "selection_type": "multiple", "required": false, "min": 0, "max": 3,
     "options": [["Béarnaise", 3.00], ["Peppercorn Sauce", 3.00], ["Blue Cheese Crust", 5.00], ["Oscar Style (crab & asparagus)", 16.00], ["Grilled Shrimp (3)", 14.00], ["Black Truffle Butter", 9.00]]},
    {"key": "potato", "name": "Potato Style", "selection_type": "single", "required": false, "min": 0, "max": 1,
     "options": [["Loaded", 0, true], ["Plain", 0], ["Butter & Chives", 0]]},
    {"key": "martini", "name": "Martini Style", "selection_type": "single", "required": true, "min": 1, "max": 1,
     "options": [["Gin", 0, true], ["Vodka", 0], ["Dirty", 1.00], ["Extra Dry", 0]]}
  ],
  "items": [
    ["starters", "Jumbo Shrimp Cocktail", "Five chilled shrimp, horseradish cocktail sauce", 24.00, "B", []],
    ["starters", "Oysters on the Half Shell", "Half dozen, mignonette and lemon", 22.00, "", []],
    ["starters", "Thick-Cut Bacon", "Maple-glazed slab bacon", 18.00, "R", []],
    ["starters", "Steakhouse Wedge", "Iceberg, blue cheese, bacon and tomato", 15.00, "", []],
    ["starters", "Lobster Bisque", "Cognac cream and chives", 16.00, "", []],
    ["steaks", "Filet Mignon (8 oz)", "The most tender cut, center-cut tenderloin", 58.00, "B", ["temperature", "steak_enhance"]],
    ["steaks", "New York Strip (14 oz)", "Dry-aged 28 days, bold and beefy", 62.00, "R", ["temperature", "steak_enhance"]],
    ["steaks", "Bone-In Ribeye (22 oz)", "Richly marbled, our signature cut", 72.00, "BR", ["temperature", "steak_enhance"]],
    ["steaks", "Porterhouse for Two (40 oz)", "Strip and filet on the bone, carved tableside", 135.00, "", ["temperature", "steak_enhance"]],
    ["steaks", "Japanese A5 Wagyu (4 oz)", "Miyazaki prefecture, seared on the plancha", 120.00, "", ["steak_enhance"]],
    ["mains", "Chilean Sea Bass", "Miso glaze, bok choy and ginger broth", 48.00, "", []],
    ["mains", "Twin Lobster Tails", "Broiled cold-water tails with drawn butter", 79.00, "", []],
    ["mains", "Roasted Half Chicken", "Lemon, garlic and thyme jus", 36.00, "", []],
    ["sides", "Creamed Spinach", "With nutmeg and parmesan", 14.00, "B", []],
    ["sides", "Baked Potato", "Idaho russet", 12.00, "", ["potato"]],
    ["sides", "Truffle Mac & Cheese", "Three cheeses and black truffle", 18.00, "R", []],
    ["sides", "Roasted Mushrooms", "Wild mushrooms, garlic and sherry", 14.00, "", []],
    ["sides", "Grilled Asparagus", "Lemon and sea salt", 14.00, "", []],
    ["sides", "Crispy Brussels Sprouts", "Chili honey and bacon", 14.00, "S", []],
    ["desserts", "Chocolate Layer Cake", "Six layers, fudge frosting", 16.00, "B", []],
    ["desserts", "Crème Brûlée", "Tahitian vanilla", 13.00, "", []],
    ["desserts", "Key Lime Pie", "Graham crust, whipped cream", 12.00, "", []],
    ["wine", "Classic Martini", "Stirred, with olives or a twist", 17.00, "", ["martini"]],
    ["wine", "Old Fashioned", "Bourbon, demerara and bitters", 16.00, "R", []],
    ["wine", "Napa Cabernet Sauvignon", "By the glass", 22.00, "", []],
    ["wine", "Malbec, Mendoza", "By the glass", 16.00, "", []]
  ],
  "tables": [
    {"section": "Main Dining Room", "shape": "square", "capacity": 4, "numbers": ["1", "2", "3", "4", "5", "6"]},
    {"section": "Main Dining Room", "shape": "round", "capacity": 6, "numbers": ["7", "8"]},
    {"section": "Private Room", "shape": "rectangle", "capacity": 12, "numbers": ["PR1"]},
    {"section": "Bar", "shape": "bar", "capacity": 2, "numbers": ["B1", "B2", "B3"]}
  ]
}
$doc$);
